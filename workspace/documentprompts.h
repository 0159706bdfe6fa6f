#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

class QWidget;

// A recovery copy as the question about restoring it shows it.
struct RecoveryChoice
{
    QString name; // the document as its tab named it
    QString path; // its file, empty when it had none
    QDateTime taken;
    QString state; // how it stands against its file on disk, in a few words
};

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
    // The file of the open document named changed on disk: true to read it again, false to keep
    // the document as it is (marked modified). A prompter that does not ask keeps it.
    virtual bool askReload(QWidget *parent, const QString &name, bool modified)
    {
        Q_UNUSED(parent);
        Q_UNUSED(name);
        Q_UNUSED(modified);
        return false;
    }
    // Which recovery copies to restore, by their index in copies; the others are discarded. No
    // answer keeps them all for the next start, as a prompter that does not ask does.
    virtual std::optional<QList<int>> askRestore(QWidget *parent,
                                                 const QList<RecoveryChoice> &copies)
    {
        Q_UNUSED(parent);
        Q_UNUSED(copies);
        return std::nullopt;
    }
};
