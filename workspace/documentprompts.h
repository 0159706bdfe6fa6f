#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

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

    enum class SaveAnswer
    {
        Save,
        Discard,
        Cancel
    };
    // Whether to save the modified documents named (as their tabs name them) before they close:
    // one answer for all of them. A prompter that does not ask keeps everything open.
    virtual SaveAnswer askSaveChanges(QWidget *parent, const QStringList &names)
    {
        Q_UNUSED(parent);
        Q_UNUSED(names);
        return SaveAnswer::Cancel;
    }
    // A yes-or-no question before something is deleted or replaced; the default is No, and a
    // prompter that does not ask says no.
    virtual bool confirm(QWidget *parent, const QString &title, const QString &text)
    {
        Q_UNUSED(parent);
        Q_UNUSED(title);
        Q_UNUSED(text);
        return false;
    }
    // An existing folder, or empty when cancelled.
    virtual QString askFolder(QWidget *parent, const QString &caption, const QString &dir)
    {
        Q_UNUSED(parent);
        Q_UNUSED(caption);
        Q_UNUSED(dir);
        return {};
    }
};
