#include "scripteditor/closingpairs.h"

#include "scripteditor/completiontables.h"

#include <QByteArray>
#include <Qsci/qscilexerpython.h>
#include <Qsci/qsciscintilla.h>

#include <cctype>

namespace {

bool isQuote(char c)
{
    return c == '\'' || c == '"';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool isComment(int style)
{
    return style == QsciLexerPython::Comment || style == QsciLexerPython::CommentBlock;
}

bool isTripleString(int style)
{
    return style == QsciLexerPython::TripleSingleQuotedString
           || style == QsciLexerPython::TripleDoubleQuotedString
           || style == QsciLexerPython::TripleSingleQuotedFString
           || style == QsciLexerPython::TripleDoubleQuotedFString;
}

bool isString(int style)
{
    return isTripleString(style) || style == QsciLexerPython::SingleQuotedString
           || style == QsciLexerPython::DoubleQuotedString
           || style == QsciLexerPython::SingleQuotedFString
           || style == QsciLexerPython::DoubleQuotedFString;
}

// Characters before which a new pair is welcome: nothing the user wrote would end up inside it.
bool endsAnExpression(char c)
{
    return c == ' ' || c == '\t' || isLineEnd(c) || c == ')' || c == ']' || c == '}' || c == ':'
           || c == ',' || c == ';';
}

} // namespace

ClosingPairs::ClosingPairs(QsciScintilla *editor)
    : m_editor(editor)
    , m_indicator(editor->indicatorDefine(QsciScintilla::HiddenIndicator))
{}

QString ClosingPairs::closerFor(QChar c) const
{
    const auto pair = completiontables::closingPairs().constFind(c);
    if (pair == completiontables::closingPairs().cend())
        return {};
    const long pos = caret();
    if (pos < length() && !endsAnExpression(charAt(pos)))
        return {};
    if (inStringOrComment(pos))
        return {};
    const char typed = char(c.unicode());
    if (isQuote(typed) && pos >= 2 && charAt(pos - 1) == typed && charAt(pos - 2) == typed
        && (pos < 3 || charAt(pos - 3) != typed))
        return QString(3, c);
    return QString(pair.value());
}

bool ClosingPairs::stepsOver(QChar c) const
{
    const long pos = caret();
    return c.unicode() < 0x80 && pos < length() && charAt(pos) == char(c.unicode()) && marked(pos);
}

bool ClosingPairs::removesPair() const
{
    const long pos = caret();
    if (pos < 1 || pos >= length() || !marked(pos))
        return false;
    const auto pair =
        completiontables::closingPairs().constFind(QChar::fromLatin1(charAt(pos - 1)));
    return pair != completiontables::closingPairs().cend()
           && pair.value() == QChar::fromLatin1(charAt(pos));
}

void ClosingPairs::markTyped(long pos, long length)
{
    m_editor->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, m_indicator);
    m_editor->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(pos),
                            length);
}

void ClosingPairs::unmark(long pos, long length)
{
    // Most insertions touch no mark; they are left without a round of indicator changes.
    const long runEnd = m_editor->SendScintilla(QsciScintilla::SCI_INDICATOREND, m_indicator, pos);
    if (!marked(pos) && runEnd >= pos + length)
        return;
    m_editor->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, m_indicator);
    m_editor->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(pos),
                            length);
}

bool ClosingPairs::marked(long pos) const
{
    return m_editor->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, m_indicator, pos) != 0;
}

bool ClosingPairs::inStringOrComment(long pos) const
{
    if (pos <= 0)
        return false;
    // Styling runs behind the text until the next paint; the keys come first.
    m_editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0, pos);
    const int style = styleAt(pos - 1);
    // Only a triple-quoted string runs on past the end of its line.
    if (isLineEnd(charAt(pos - 1)))
        return isTripleString(style);
    if (isComment(style) || style == QsciLexerPython::UnclosedString)
        return true;
    return isString(style) && !stringClosedBefore(pos, style);
}

// Whether the string styled up to pos ends there with its closing quote. The lexer gives
// neighbouring strings, and a string at the end of the text, one run of one style; the quotes
// of the run tell them apart.
bool ClosingPairs::stringClosedBefore(long pos, int style) const
{
    long start = pos - 1;
    while (start > 0 && styleAt(start - 1) == style)
        --start;
    QByteArray run;
    run.reserve(pos - start);
    for (long i = start; i < pos; ++i)
        run.append(charAt(i));

    // A prefix such as f, r or rb stands before the quote.
    qsizetype open = 0;
    while (open < run.size() && open < 2 && std::isalpha(static_cast<unsigned char>(run.at(open))))
        ++open;
    if (open == run.size() || !isQuote(run.at(open)))
        return isQuote(run.back());
    const QByteArray body = run.mid(open);
    const QByteArray triple(3, body.at(0));
    const qsizetype quotes = body.startsWith(triple) ? 3 : 1;
    const QByteArray closing = body.left(quotes);
    if (body.size() < 2 * quotes || !body.endsWith(closing))
        return false;
    // A quote behind an odd number of backslashes is part of the text.
    qsizetype backslashes = 0;
    for (qsizetype i = body.size() - quotes - 1; i >= quotes && body.at(i) == '\\'; --i)
        ++backslashes;
    return backslashes % 2 == 0;
}

char ClosingPairs::charAt(long pos) const
{
    return char(m_editor->SendScintilla(QsciScintilla::SCI_GETCHARAT, pos));
}

int ClosingPairs::styleAt(long pos) const
{
    return int(m_editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, pos));
}

long ClosingPairs::caret() const
{
    return m_editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
}

long ClosingPairs::length() const
{
    return m_editor->SendScintilla(QsciScintilla::SCI_GETLENGTH);
}
