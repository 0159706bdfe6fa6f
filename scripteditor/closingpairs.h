#pragma once

#include <QChar>
#include <QString>

class QsciScintilla;

// Decides how the script editor pairs brackets and quotes, and remembers which closers it typed
// for the user: only those are stepped over when the user types them, and only those go with
// their opener on Backspace. A closer the user typed or loaded is never skipped or removed.
class ClosingPairs final
{
public:
    explicit ClosingPairs(QsciScintilla *editor);

    // The closer to insert behind the caret when c is typed there, or an empty string. Pairs are
    // made in code only, not in strings or comments, and only before a space, a line end or a
    // closer, so that typing in front of existing text never leaves a stray closer behind. The
    // third quote of a row opens a triple-quoted string.
    QString closerFor(QChar c) const;
    // True when the character at the caret is c and the editor typed it.
    bool stepsOver(QChar c) const;
    // True when the caret stands between an opener and the closer the editor typed for it.
    bool removesPair() const;

    // Marks length bytes at pos as typed by the editor.
    void markTyped(long pos, long length);
    // Inserted text is the user's, also where it lands inside a run of marked closers.
    void unmark(long pos, long length);

private:
    bool marked(long pos) const;
    bool inStringOrComment(long pos) const;
    bool stringClosedBefore(long pos, int style) const;
    char charAt(long pos) const;
    int styleAt(long pos) const;
    long caret() const;
    long length() const;

    QsciScintilla *m_editor;
    int m_indicator;
};
