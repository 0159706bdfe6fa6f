#pragma once

#include <QString>

class QWidget;

// Every question and warning the document managers put to the user. The program answers with
// real dialogs (DialogPrompts); tests answer from a script, without modal loops.
class DocumentPrompts
{
public:
    virtual ~DocumentPrompts() = default;

    // The name (without extension) for a new file in folder, or empty when cancelled.
    virtual QString askNewFileName(QWidget *parent, const QString &title, const QString &extension,
                                   const QString &folder) = 0;
    // An existing file to open, or empty when cancelled.
    virtual QString askOpenPath(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter) = 0;
    // A file to write; a name typed without a suffix gets suffix. Empty when cancelled.
    virtual QString askSavePath(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter, const QString &suffix) = 0;
    virtual void warn(QWidget *parent, const QString &title, const QString &text) = 0;
};
