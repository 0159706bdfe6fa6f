/*
 * Shows one checkable row per recovery copy, in the order given, and reports the chosen rows as
 * indexes into that list. Every row starts checked. Restore Checked accepts with the checks as the
 * user left them, while Restore All and Discard All set every check before accepting. Later
 * rejects. chosen() only reads check states, so the caller tells Later apart by the dialog's
 * result.
 */
#include "app/recoverydialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

RecoveryDialog::RecoveryDialog(QWidget *parent, const QList<RecoveryChoice> &copies)
    : QDialog(parent)
    , m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Recover Unsaved Work"));
    auto *text = new QLabel(QStringLiteral("Qorv did not quit normally. These documents had "
                                           "changes that were not saved; restored, each opens "
                                           "marked modified, to be saved or not."),
                            this);
    text->setWordWrap(true);

    // The rows have no children, so no expand decorations are drawn.
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Document"), QStringLiteral("Saved at"), QStringLiteral("State")});
    for (const RecoveryChoice &copy : copies) {
        // QLocale() is the default locale; ShortFormat gives a short date and time.
        auto *item = new QTreeWidgetItem(
            m_list, {copy.name, QLocale().toString(copy.taken, QLocale::ShortFormat), copy.state});
        item->setCheckState(0, Qt::Checked);
        // The tooltip on the name column shows the native path, or "No file" when the copy has no
        // path.
        item->setToolTip(0, copy.path.isEmpty() ? QStringLiteral("No file")
                                                : QDir::toNativeSeparators(copy.path));
    }
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *restore =
        buttons->addButton(QStringLiteral("Restore Checked"), QDialogButtonBox::AcceptRole);
    QPushButton *all =
        buttons->addButton(QStringLiteral("Restore All"), QDialogButtonBox::ActionRole);
    QPushButton *discard =
        buttons->addButton(QStringLiteral("Discard All"), QDialogButtonBox::DestructiveRole);
    // The RejectRole button makes the box emit rejected, which is connected below to reject.
    buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole)
        ->setToolTip(QStringLiteral("Keep the copies and ask again at the next start"));
    restore->setDefault(true);
    // Restore Checked only accepts; what is restored comes from the check states at that moment.
    connect(restore, &QPushButton::clicked, this, &QDialog::accept);
    connect(all, &QPushButton::clicked, this, [this] {
        setAllChecked(true);
        accept();
    });
    connect(discard, &QPushButton::clicked, this, [this] {
        setAllChecked(false);
        accept();
    });
    // Only the Later button's role emits rejected here. The ActionRole and DestructiveRole buttons
    // emit neither accepted nor rejected, which is why they are wired through their own clicked
    // connections.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    // Stretch 1 gives the list all extra height when the dialog grows.
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(640, 320);
}

void RecoveryDialog::setAllChecked(bool checked)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QList<int> RecoveryDialog::chosen() const
{
    QList<int> indexes;
    // Row i matches copies[i] because rows were appended in order and sorting is left off.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            indexes.append(i);
    }
    return indexes;
}
