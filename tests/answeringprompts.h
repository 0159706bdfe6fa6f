#pragma once

#include "workspace/documentprompts.h"

#include <QList>
#include <QStringList>

#include <functional>

// Answers every question of the documents' flows from lists, in order, and keeps what was
// asked; a list that has run dry answers as a cancelled dialog would.
class AnsweringPrompts final : public DocumentPrompts
{
public:
    QStringList paths; // new-file names, open, save and folder choices
    QList<SaveAnswer> saveAnswers;
    QList<bool> confirmAnswers;
    QStringList asked; // the texts of the questions, in order
    QStringList warnings;
    QList<QStringList> askedToSave; // the names in each save question
    QList<bool> reloadAnswers;
    QStringList askedToReload; // the names in each reload question
    QList<std::optional<QList<int>>> restoreAnswers;
    QList<QList<RecoveryChoice>> offered; // the copies in each restore question
    // Called as a save question is asked, to look at the window while it is shown.
    std::function<void()> whileAskingToSave;

    QString askNewFileName(QWidget *, const QString &title, const QString &,
                           const QString &) override
    {
        asked.append(title);
        return nextPath();
    }
    QString askOpenPath(QWidget *, const QString &caption, const QString &,
                        const QString &) override
    {
        asked.append(caption);
        return nextPath();
    }
    QString askSavePath(QWidget *, const QString &caption, const QString &, const QString &,
                        const QString &) override
    {
        asked.append(caption);
        return nextPath();
    }
    QString askFolder(QWidget *, const QString &caption, const QString &) override
    {
        asked.append(caption);
        return nextPath();
    }
    void warn(QWidget *, const QString &, const QString &text) override { warnings.append(text); }
    SaveAnswer askSaveChanges(QWidget *, const QStringList &names) override
    {
        asked.append(QStringLiteral("Save changes to ") + names.join(QStringLiteral(", ")));
        askedToSave.append(names);
        if (whileAskingToSave)
            whileAskingToSave();
        return saveAnswers.isEmpty() ? SaveAnswer::Cancel : saveAnswers.takeFirst();
    }
    bool confirm(QWidget *, const QString &, const QString &text) override
    {
        asked.append(text);
        return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst();
    }

    bool askReload(QWidget *, const QString &name, bool) override
    {
        askedToReload.append(name);
        return !reloadAnswers.isEmpty() && reloadAnswers.takeFirst();
    }
    std::optional<QList<int>> askRestore(QWidget *, const QList<RecoveryChoice> &copies) override
    {
        offered.append(copies);
        return restoreAnswers.isEmpty() ? std::nullopt : restoreAnswers.takeFirst();
    }

private:
    QString nextPath() { return paths.isEmpty() ? QString() : paths.takeFirst(); }
};
