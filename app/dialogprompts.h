/*
 * Declares the concrete DocumentPrompts used by the program, answering each question of the
 * interface with a dialog. Managers hold it through the DocumentPrompts interface, so they work
 * the same with any other implementation they are given.
 */
#pragma once

#include "workspace/documentprompts.h"

// The document managers' questions asked with the program's dialogs and message boxes.
class DialogPrompts final : public DocumentPrompts
{
public:
    QString askNewFileName(QWidget *parent, const QString &title, const QString &extension,
                           const QString &folder) override;
    QString askOpenPath(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter) override;
    QString askSavePath(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter, const QString &suffix) override;
    void warn(QWidget *parent, const QString &title, const QString &text) override;
    // Returns Save, Discard or Cancel; with several names the first two buttons read Save All and
    // Discard All.
    SaveAnswer askSaveChanges(QWidget *parent, const QStringList &names) override;
    // True only on an explicit Yes; No is the default button.
    bool confirm(QWidget *parent, const QString &title, const QString &text) override;
    QString askFolder(QWidget *parent, const QString &caption, const QString &dir) override;
    bool askReload(QWidget *parent, const QString &name, bool modified) override;
    std::optional<QList<int>> askRestore(QWidget *parent,
                                         const QList<RecoveryChoice> &copies) override;

    // One shared instance for managers that were given no other.
    static DialogPrompts *instance();
};
