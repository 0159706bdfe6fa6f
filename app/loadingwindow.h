#pragma once

#include "core/status.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The small frameless window that shows which stage a training start has reached, with a
// button to cancel it.
class LoadingWindow final : public QDialog
{
    Q_OBJECT

public:
    explicit LoadingWindow(QWidget *parent = nullptr);

    Status status() const { return currentStatus; }

public slots:
    void setStatus(Status status);
    // Escape, the close button and every other close give up the start: cancelRequested.
    void reject() override;

signals:
    void cancelRequested();

private:
    Status currentStatus = ProcessingScene;
    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr;
};
