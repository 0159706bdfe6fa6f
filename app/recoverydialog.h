#pragma once

#include "workspace/documentprompts.h"

#include <QDialog>

class QTreeWidget;

// Lists the recovery copies left by a session that did not quit normally, each with its file,
// the time it was taken and how it stands against the file, to restore the checked ones, all
// of them, or none.
class RecoveryDialog final : public QDialog
{
    Q_OBJECT

public:
    RecoveryDialog(QWidget *parent, const QList<RecoveryChoice> &copies);

    // The checked copies' indexes once Restore was pressed; every index after Restore All; none
    // after Discard All.
    QList<int> chosen() const;

private:
    void setAllChecked(bool checked);

    QTreeWidget *m_list;
};
