#pragma once

#include <QString>

class QDataStream;
class QTextStream;

// The kinds of document a tab can hold; the managers and the editor tabs key on these numbers.
enum class WorkspaceType : int
{
    Scene = 1,
    Script = 2,
};

// A document that an editor tab can hold. Scene documents use the binary pair of operations,
// scripts the text pair; the other pair keeps its empty default.
class Workspace
{
public:
    QString filePath; // empty only for a document that was never saved
    QString fileName; // the file name part of filePath, shown as the tab title

    // Reads the whole document. Returns false when the stream did not hold a readable document;
    // a document that reads nothing from a binary stream has nothing to report success about.
    virtual bool readFromStream(QDataStream &stream)
    {
        Q_UNUSED(stream);
        return false;
    }
    virtual void writeToStream(QDataStream &stream) { Q_UNUSED(stream); }
    virtual void readFromText(QTextStream &stream) { Q_UNUSED(stream); }
    virtual void writeToText(QTextStream &stream) { Q_UNUSED(stream); }

protected:
    // Documents are widgets, owned and deleted as such, never through this interface.
    Workspace() = default;
    Workspace(const Workspace &) = default;
    Workspace &operator=(const Workspace &) = default;
    ~Workspace() = default;
};
