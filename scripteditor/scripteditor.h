#pragma once

#include "core/workspace.h"
#include "scripteditor/closingpairs.h"

#include <QList>
#include <QPair>
#include <QString>
#include <Qsci/qsciscintilla.h>

class QsciAPIs;
class Scene;
class QsciLexerPython;

// The document widget for an environment script: a Python editor in the program's dark colours
// with completion of Python's built-ins and of the object names of a scene, call tips,
// automatic closing of brackets and quotes, and indentation on Enter.
class ScriptEditor final : public QsciScintilla, public Workspace
{
    Q_OBJECT

public:
    explicit ScriptEditor(QWidget *parent = nullptr);
    ~ScriptEditor() override;

    // Replaces the whole text. Loading never counts as an edit: no modified() and no undo step.
    void readFromText(QTextStream &stream) override;
    void writeToText(QTextStream &stream) override;

    // Makes the object names of the scene file at scenePath completable. A file that cannot be
    // read leaves the completion entries as they are.
    void loadSceneNames(const QString &scenePath);
    // The same from a scene in memory, such as an open document with edits not yet saved.
    void loadSceneNames(const Scene &scene);

    QsciAPIs *apis() const { return m_apis; }
    QsciLexerPython *pythonLexer() const { return m_lexer; }
    // Name and item type of each object whose name loadSceneNames made completable.
    const QList<QPair<QString, int>> &sceneObjects() const { return m_sceneObjects; }

signals:
    // The user changed the text.
    void modified();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void handleModified(int pos, int modType, const char *text, int len, int linesAdded, int line,
                        int foldNow, int foldPrev, int token, int annotationLines);

private:
    void applyLook();
    void replaceApis(const QStringList &extraNames);
    void updateCompletionSource();
    void setTextQuietly(const QString &text);
    void insertIndentedLine();
    bool typePaired(QKeyEvent *event);
    QString lineBreak() const;

    QsciLexerPython *m_lexer;
    ClosingPairs m_pairs;
    QsciAPIs *m_apis = nullptr;
    QList<QPair<QString, int>> m_sceneObjects;
    bool m_loading = false;
};
