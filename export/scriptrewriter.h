#pragma once

#include "export/callreply.h"

#include <QList>
#include <QString>
#include <QStringList>

// Turns the vocabulary calls of an environment script into plain Python over attributes that
// the environment template sets on the user's environment object. Only the calls' own text is
// replaced, in one pass over the script; the arguments stay as the user wrote them and no line
// is added or removed, so line numbers in later messages are the user's.
class ScriptRewriter
{
public:
    // The prefix of every generated attribute name: longer than every word of the script and
    // every scene object name, so it meets none of them, and never starting with "__", which
    // Python would mangle inside a class.
    static QString generatedPrefix(const QString &longestWord, const QStringList &sceneNames);

    bool rewrite(const QString &script, const QList<SpecialCall> &calls, const QString &prefix);

    const QString &script() const { return m_script; }
    // "default", then the named reward components in order of first use.
    const QStringList &rewardNames() const { return m_rewardNames; }
    bool usesContacts() const { return m_usesContacts; }
    const QString &error() const { return m_error; }

private:
    struct Edit
    {
        qsizetype start;
        qsizetype end;
        QString text;
        int line;
    };

    QString m_script;
    QStringList m_rewardNames;
    bool m_usesContacts = false;
    QString m_error;
};
