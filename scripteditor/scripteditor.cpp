#include "scripteditor/scripteditor.h"

#include "scene/scene.h"
#include "scene/sceneobject.h"
#include "scripteditor/completiontables.h"

#include <QDataStream>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTextStream>
#include <Qsci/qsciapis.h>
#include <Qsci/qscilexerpython.h>

namespace {

const QColor kBackground(QStringLiteral("#1e1e1e"));
const QColor kText(QStringLiteral("#d4d4d4"));
const QColor kMarginText(QStringLiteral("#858585"));
const QColor kMarginBackground(QStringLiteral("#252526"));
const QColor kCaretLine(QStringLiteral("#2a2d2e"));
const QColor kSelection(0x00, 0x7a, 0xcc, 120);
const QColor kMatchedBrace(QStringLiteral("#007acc"));
const QColor kUnmatchedBrace(QStringLiteral("#ff5555"));
const QColor kUnmatchedBraceBackground(QStringLiteral("#550000"));

// The lexer styles below 20 are Python's own; they all get the editor's background.
constexpr int kLexerStyles = 20;
// Words of the document are collected by searching the whole text on every key; beyond this size
// (about 5,000 lines) that no longer fits in a frame, and only the fixed entries are offered.
constexpr int kDocumentWordsLimit = 256 * 1024;

// QScintilla counts a line's index in characters as Scintilla sees them, that is code points;
// QString counts UTF-16 units, two for a character outside the basic plane.
int stringIndex(const QString &line, int codePoints)
{
    int i = 0;
    for (int n = 0; n < codePoints && i < line.size(); ++n)
        i += (line.at(i).isHighSurrogate() && i + 1 < line.size()) ? 2 : 1;
    return i;
}

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

ScriptEditor::ScriptEditor(QWidget *parent)
    : QsciScintilla(parent)
    , m_lexer(new QsciLexerPython(this))
    , m_pairs(this)
{
    applyLook();
    replaceApis({});
    setTextQuietly(completiontables::defaultScript());
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &ScriptEditor::handleModified);
}

ScriptEditor::~ScriptEditor()
{
    // The table's worker thread reads the lexer while it prepares; the table goes (and waits for
    // its thread) while the lexer is still whole, not later as one of the lexer's children.
    m_lexer->setAPIs(nullptr);
    delete m_apis;
}

void ScriptEditor::applyLook()
{
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);

    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, kBackground);
    SendScintilla(SCI_STYLECLEARALL);

    m_lexer->setDefaultFont(font);
    m_lexer->setFont(font);
    m_lexer->setDefaultPaper(kBackground);
    m_lexer->setDefaultColor(kText);
    for (int style = 0; style < kLexerStyles; ++style)
        m_lexer->setPaper(kBackground, style);
    const QList<QPair<int, QColor>> colours{
        {QsciLexerPython::Keyword, QColor(QStringLiteral("#569cd6"))},
        {QsciLexerPython::DoubleQuotedString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::SingleQuotedString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::TripleDoubleQuotedString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::TripleSingleQuotedString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::DoubleQuotedFString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::SingleQuotedFString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::TripleDoubleQuotedFString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::TripleSingleQuotedFString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::UnclosedString, QColor(QStringLiteral("#ce9178"))},
        {QsciLexerPython::Comment, QColor(QStringLiteral("#6a9955"))},
        {QsciLexerPython::Identifier, QColor(QStringLiteral("#9cdcfe"))},
        {QsciLexerPython::Number, QColor(QStringLiteral("#dcdcaa"))},
        {QsciLexerPython::ClassName, QColor(QStringLiteral("#4ec9b0"))},
        {QsciLexerPython::FunctionMethodName, QColor(QStringLiteral("#dcdcaa"))},
        {QsciLexerPython::Decorator, QColor(QStringLiteral("#c586c0"))},
        {QsciLexerPython::Operator, QColor(QStringLiteral("#d16969"))},
    };
    for (const auto &[style, colour] : colours)
        m_lexer->setColor(colour, style);
    setLexer(m_lexer);

    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginWidth(0, QStringLiteral("0000"));
    setMarginsForegroundColor(kMarginText);
    setMarginsBackgroundColor(kMarginBackground);

    setTabWidth(4);
    setIndentationsUseTabs(false);
    setIndentationGuides(true);
    setIndentationGuidesForegroundColor(kMarginText);
    setIndentationGuidesBackgroundColor(kBackground);
    setBackspaceUnindents(true);

    setCaretLineVisible(true);
    setCaretLineBackgroundColor(kCaretLine);
    setCaretForegroundColor(kText);
    setSelectionBackgroundColor(kSelection);

    setBraceMatching(SloppyBraceMatch);
    setMatchedBraceForegroundColor(kMatchedBrace);
    setUnmatchedBraceForegroundColor(kUnmatchedBrace);
    setUnmatchedBraceBackgroundColor(kUnmatchedBraceBackground);

    setCallTipsBackgroundColor(kMarginBackground);
    setCallTipsForegroundColor(kText);
    setCallTipsHighlightColor(QColor(QStringLiteral("#9cdcfe")));
    // With a lexer the tip is drawn in a style of its own, which the calls above do not reach.
    SendScintilla(SCI_STYLESETBACK, STYLE_CALLTIP, kMarginBackground);
    SendScintilla(SCI_STYLESETFORE, STYLE_CALLTIP, kText);
    setAutoCompletionThreshold(1);
    setAutoCompletionCaseSensitivity(false);
    updateCompletionSource();
}

void ScriptEditor::updateCompletionSource()
{
    const AutoCompletionSource source = length() <= kDocumentWordsLimit ? AcsAll : AcsAPIs;
    if (autoCompletionSource() != source)
        setAutoCompletionSource(source);
}

void ScriptEditor::replaceApis(const QStringList &extraNames)
{
    // The new entries take the lexer over before the old ones go; the lexer never points at a
    // deleted table. Deleting a table still being prepared stops its worker thread first.
    QsciAPIs *old = m_apis;
    m_apis = new QsciAPIs(m_lexer);
    for (const QString &entry : completiontables::completionEntries())
        m_apis->add(entry);
    for (const QString &name : extraNames)
        m_apis->add(name);
    m_apis->prepare();
    delete old;
}

void ScriptEditor::setTextQuietly(const QString &text)
{
    m_loading = true;
    if (text.contains(QLatin1String("\r\n")))
        setEolMode(EolWindows);
    else if (text.contains(u'\r'))
        setEolMode(EolMac);
    else
        setEolMode(EolUnix);
    setText(text);
    updateCompletionSource();
    setModified(false);
    // Undo must not bring back the text that was there before loading.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    m_loading = false;
}

void ScriptEditor::readFromText(QTextStream &stream)
{
    setTextQuietly(stream.readAll());
}

void ScriptEditor::writeToText(QTextStream &stream)
{
    stream << text();
}

void ScriptEditor::loadSceneNames(const QString &scenePath)
{
    QFile file(scenePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Read only for its names; released again at once.
    Scene scene;
    QDataStream in(&file);
    if (scene.readFromStream(in))
        loadSceneNames(scene);
}

void ScriptEditor::loadSceneNames(const Scene &scene)
{
    QList<QPair<QString, int>> objects;
    QStringList names;
    for (const SceneObject *obj : scene.sceneObjects()) {
        objects.append({obj->name(), obj->type()});
        names.append(obj->name());
    }
    m_sceneObjects = objects;
    replaceApis(names);
}

void ScriptEditor::handleModified(int pos, int modType, const char *text, int len, int linesAdded,
                                  int line, int foldNow, int foldPrev, int token,
                                  int annotationLines)
{
    Q_UNUSED(text);
    Q_UNUSED(linesAdded);
    Q_UNUSED(line);
    Q_UNUSED(foldNow);
    Q_UNUSED(foldPrev);
    Q_UNUSED(token);
    Q_UNUSED(annotationLines);
    // Styling and markers are reported here too; only a change of the text is an edit.
    const int textChange = SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT;
    if (!(modType & textChange))
        return;
    if (modType & SC_MOD_INSERTTEXT)
        m_pairs.unmark(pos, len);
    updateCompletionSource();
    if (!m_loading && isModified())
        emit modified();
}

QString ScriptEditor::lineBreak() const
{
    switch (eolMode()) {
    case EolWindows:
        return QStringLiteral("\r\n");
    case EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

void ScriptEditor::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // With the completion list open, Enter takes the chosen entry.
    if (enter && !isListActive()) {
        insertIndentedLine();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((event->modifiers() & commands) || hasSelectedText() || !typePaired(event))
        QsciScintilla::keyPressEvent(event);
}

// Types the key when it is part of a bracket or quote pair; returns false for any other key.
bool ScriptEditor::typePaired(QKeyEvent *event)
{
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        if (!m_pairs.removesPair())
            return false;
        if (isListActive())
            cancelList();
        SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(caret - 1), 2L);
        event->accept();
        return true;
    }
    const QString typed = event->text();
    if (typed.size() != 1)
        return false;
    if (m_pairs.stepsOver(typed.at(0))) {
        if (isListActive())
            cancelList();
        m_pairs.unmark(caret, 1);
        SendScintilla(SCI_GOTOPOS, caret + 1);
        event->accept();
        return true;
    }
    const QString closer = m_pairs.closerFor(typed.at(0));
    if (closer.isEmpty())
        return false;
    // The closer goes in behind the caret, then the key types its own character in front of it
    // (with the call tip or completion a typed character brings); one undo step takes both away.
    beginUndoAction();
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    insert(closer);
    setCursorPosition(line, index);
    QsciScintilla::keyPressEvent(event);
    endUndoAction();
    m_pairs.markTyped(SendScintilla(SCI_GETCURRENTPOS), closer.size());
    return true;
}

void ScriptEditor::insertIndentedLine()
{
    beginUndoAction();
    if (hasSelectedText())
        removeSelectedText();
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    const QString lineText = text(line);
    const int caret = stringIndex(lineText, index);
    const int step = tabWidth();

    int indent = 0;
    while (indent < lineText.size() && lineText.at(indent) == u' ')
        ++indent;

    QChar bracket;
    for (int i = caret - 1; i >= 0; --i) {
        const QChar c = lineText.at(i);
        if (c == u')' || c == u']' || c == u'}')
            break;
        if (completiontables::isOpeningBracket(c)) {
            bracket = c;
            break;
        }
    }

    if (!bracket.isNull()) {
        QChar next;
        for (int i = caret; i < lineText.size() && !isLineEnd(lineText.at(i)); ++i) {
            if (!lineText.at(i).isSpace()) {
                next = lineText.at(i);
                break;
            }
        }
        insert(lineBreak() + QString(indent + step, u' '));
        setCursorPosition(line + 1, indent + step);
        // The closing bracket goes to a line of its own, back at the opening line's indentation.
        if (next == completiontables::closingPairs().value(bracket))
            insert(lineBreak() + QString(indent, u' '));
    } else {
        const QString trimmed = lineText.trimmed();
        if (trimmed.endsWith(u':')) {
            for (const QString &keyword : completiontables::blockKeywords()) {
                if (trimmed.startsWith(keyword)) {
                    indent += step;
                    break;
                }
            }
        }
        insert(lineBreak() + QString(indent, u' '));
        setCursorPosition(line + 1, indent);
    }
    endUndoAction();
}
