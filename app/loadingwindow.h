#pragma once

#include "core/status.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The small frameless window that shows which stage a training start has reached.
class LoadingWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit LoadingWindow(QWidget *parent = nullptr);

    Status status() const { return currentStatus; }

public slots:
    void setStatus(Status status);

private:
    Status currentStatus = ProcessingScene;
    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr;
};
