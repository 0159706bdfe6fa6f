/*
 * Implements the document managers' prompt interface with modal Qt dialogs and message boxes. Each
 * method blocks in exec() or a static QFileDialog or QMessageBox helper and turns the user's
 * answer into a plain return value, with an empty string or a negative answer standing for
 * cancellation. One shared instance is handed out by instance().
 */
#include "app/dialogprompts.h"

#include "app/newfiledialog.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

QString DialogPrompts::askNewFileName(QWidget *parent, const QString &title,
                                      const QString &extension, const QString &folder)
{
    NewFileDialog dialog(parent, QStringLiteral("untitled"), title, extension, folder);
    // Cancelling returns an empty QString, which callers read as no name chosen; the dialog starts
    // with the name untitled.
    return dialog.exec() == QDialog::Accepted ? dialog.name() : QString();
}

QString DialogPrompts::askOpenPath(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DialogPrompts::askSavePath(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, const QString &suffix)
{
    // The static helper cannot add a default suffix, and a scene saved without its suffix would
    // not show in the explorer.
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    // A rejected dialog, or one accepted with no selection, yields an empty string, as the open
    // and folder prompts do on cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void DialogPrompts::warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

DocumentPrompts::SaveAnswer DialogPrompts::askSaveChanges(QWidget *parent, const QStringList &names)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Save Changes"));
    // With one name the text quotes it; with several, the count goes in the text and the names go
    // one per line in the informative text, e.g. three files give "these 3 files".
    if (names.size() == 1) {
        box.setText(
            QStringLiteral("Save the changes to \"%1\" before closing?").arg(names.first()));
    } else {
        box.setText(
            QStringLiteral("Save the changes to these %1 files before closing?").arg(names.size()));
        box.setInformativeText(names.join(u'\n'));
    }
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    // The button texts can only be changed after setStandardButtons has created the buttons.
    if (names.size() > 1) {
        box.button(QMessageBox::Save)->setText(QStringLiteral("Save All"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("Discard All"));
    }
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    // Cancel, Escape and closing the box all end here as Cancel.
    default:
        return SaveAnswer::Cancel;
    }
}

bool DialogPrompts::confirm(QWidget *parent, const QString &title, const QString &text)
{
    // Every question asked here deletes or replaces something: a stray Enter must not.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
           == QMessageBox::Yes;
}

QString DialogPrompts::askFolder(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

DialogPrompts *DialogPrompts::instance()
{
    static DialogPrompts prompts;
    return &prompts;
}
