/*
 * Rewrites an environment script by replacing the text of each special call with Python over
 * attributes named receiver.prefix.... Edits are collected first, sorted by start, checked for
 * overlap and spliced into a copy in one pass. Reward labels get indexes in order of first use,
 * with "default" at 0.
 */
#include "export/scriptrewriter.h"

#include <QHash>

#include <algorithm>

namespace {

// Builds count copies of each, which carry the replaced text's line breaks into its replacement.
QString lineBreaks(qsizetype count, QLatin1StringView each)
{
    QString s;
    for (qsizetype i = 0; i < count; ++i)
        s += each;
    return s;
}

} // namespace

// Gives 'q', then the longest of longestWord and the scene names with every character outside
// ASCII letters and digits turned into '_', then '_'; e.g. "box-2" gives "qbox_2_". A scene name
// replaces longestWord only when strictly longer.
QString ScriptRewriter::generatedPrefix(const QString &longestWord, const QStringList &sceneNames)
{
    QString longest = longestWord;
    for (const QString &name : sceneNames) {
        if (name.size() > longest.size())
            longest = name;
    }
    QString prefix = QStringLiteral("q");
    prefix.reserve(longest.size() + 2);
    for (QChar c : longest) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        prefix += plain ? c : QLatin1Char('_');
    }
    prefix += QLatin1Char('_');
    return prefix;
}

// All results are reset first; script() stays empty unless the rewrite reaches its end.
bool ScriptRewriter::rewrite(const QString &script, const QList<SpecialCall> &calls,
                             const QString &prefix)
{
    m_script.clear();
    m_rewardNames = {QStringLiteral("default")};
    m_usesContacts = false;
    m_error.clear();

    QHash<QString, int> rewardIndex;
    QList<Edit> edits;
    edits.reserve(calls.size() * 2);
    // Text replaced by an edit may span lines (reward(\n x)); the replacement keeps the line
    // breaks, inside brackets or after a backslash, so that every later line keeps its number.
    const auto breaks = [&script](qsizetype start, qsizetype end) {
        return QStringView(script).sliced(start, end - start).count(QLatin1Char('\n'));
    };
    for (const SpecialCall &call : calls) {
        const QString target = call.receiver + QLatin1Char('.') + prefix;
        if (call.name == QLatin1String("reward")) {
            int index = 0;
            // An unlabelled reward, or one labelled "default", adds to rewards[0]; a new label
            // gets the next index and a repeated one keeps its first, e.g. labels a, b, a go to 1,
            // 2, 1.
            if (call.hasLabel && call.label != QLatin1String("default")) {
                if (call.label.isEmpty()) {
                    m_error = QStringLiteral("line ") + QString::number(call.line)
                              + QStringLiteral(": the name of a reward must not be empty");
                    return false;
                }
                const auto found = rewardIndex.constFind(call.label);
                if (found == rewardIndex.constEnd()) {
                    index = int(m_rewardNames.size());
                    rewardIndex.insert(call.label, index);
                    m_rewardNames.append(call.label);
                } else {
                    index = found.value();
                }
            }
            // A reward becomes two edits around its value: the text before the value becomes
            // "target rewards[i] += (" and the text after it becomes ")", so the value itself
            // stays as written.
            edits.append(
                {call.start, call.valueStart,
                 target + QStringLiteral("rewards[") + QString::number(index)
                     + QStringLiteral("] += (")
                     + lineBreaks(breaks(call.start, call.valueStart), QLatin1StringView("\n")),
                 call.line});
            edits.append({call.valueEnd, call.end,
                          lineBreaks(breaks(call.valueEnd, call.end), QLatin1StringView("\n"))
                              + QLatin1Char(')'),
                          call.line});
        } else if (call.name == QLatin1String("terminate")
                   || call.name == QLatin1String("truncate")) {
            // terminate and truncate are replaced whole, arguments included; their line breaks go
            // inside the parentheses, where Python allows them.
            const QString flag = call.name == QLatin1String("terminate")
                                     ? QStringLiteral("terminated = (True")
                                     : QStringLiteral("truncated = (True");
            edits.append({call.start, call.end,
                          target + flag
                              + lineBreaks(breaks(call.start, call.end), QLatin1StringView("\n"))
                              + QLatin1Char(')'),
                          call.line});
        } else {
            // These calls keep their arguments and only the callee text up to calleeEnd is
            // replaced; its line breaks lie outside any bracket, so they become backslash
            // continuations.
            QString method;
            if (call.name == QLatin1String("collided")) {
                method = QStringLiteral("collided");
                m_usesContacts = true;
            } else if (call.name == QLatin1String("add_observation_space")) {
                method = QStringLiteral("add_obs");
            } else {
                method = QStringLiteral("add_act");
            }
            edits.append(
                {call.start, call.calleeEnd,
                 target + method
                     + lineBreaks(breaks(call.start, call.calleeEnd), QLatin1StringView("\\\n")),
                 call.line});
        }
    }

    // A stable sort keeps edits with equal starts in the order they were appended, so a reward's
    // opening edit stays before its closing one.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit &a, const Edit &b) { return a.start < b.start; });
    qsizetype length = script.size();
    qsizetype at = 0;
    // This first pass rejects an edit that starts before the previous one ends and sums the final
    // length, so the output is allocated once.
    for (const Edit &edit : edits) {
        if (edit.start < at) {
            m_error = QStringLiteral("line ") + QString::number(edit.line)
                      + QStringLiteral(": special calls overlap");
            return false;
        }
        length += edit.text.size() - (edit.end - edit.start);
        at = edit.end;
    }

    m_script.reserve(length);
    at = 0;
    // Copies the untouched text between edits, then each replacement, and finally the tail after
    // the last edit.
    for (const Edit &edit : edits) {
        m_script += QStringView(script).sliced(at, edit.start - at);
        m_script += edit.text;
        at = edit.end;
    }
    m_script += QStringView(script).sliced(at);
    return true;
}
