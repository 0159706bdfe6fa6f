/*
 * Builds a fixed-size frameless dialog. Its header holds a title and a cancel button, and its body
 * holds a status label and a thin progress bar. setStatus updates the label and the bar from one
 * Status value, and every way of rejecting the dialog emits cancelRequested first.
 */
#include "app/loadingwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

LoadingWindow::LoadingWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Qt deletes the window once it closes, so anything holding a pointer to it must not use that
    // pointer after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("LoadingWindow"));

    auto *header = new QWidget(this);
    // A plain QWidget paints no style sheet background without this attribute.
    header->setAttribute(Qt::WA_StyledBackground);
    header->setObjectName(QStringLiteral("LoadingHeader"));
    header->setFixedHeight(30);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(10, 0, 10, 0);
    headerLayout->setSpacing(0);
    headerLayout->addWidget(new QLabel(QStringLiteral("Loading..."), header));
    headerLayout->addStretch();
    // Frameless, the window has no title bar of its own to close it by.
    auto *cancel = new QToolButton(header);
    cancel->setObjectName(QStringLiteral("cancelStart"));
    cancel->setText(QStringLiteral("✕"));
    cancel->setToolTip(QStringLiteral("Cancel the training start (Esc)"));
    cancel->setAutoRaise(true);
    connect(cancel, &QToolButton::clicked, this, &LoadingWindow::reject);
    headerLayout->addWidget(cancel);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 10, 10, 20);
    statusLabel = new QLabel(statusText(currentStatus), body);
    progressBar = new QProgressBar(body);
    // The Status value is used directly as the bar's value; QProgressBar ignores any value outside
    // 0 to 5.
    progressBar->setRange(0, 5);
    progressBar->setValue(currentStatus);
    progressBar->setTextVisible(false);
    progressBar->setFixedHeight(6);
    bodyLayout->addWidget(statusLabel);
    bodyLayout->addWidget(progressBar);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(body);
    setFixedSize(300, 120);
}

void LoadingWindow::setStatus(Status status)
{
    currentStatus = status;
    statusLabel->setText(statusText(status));
    progressBar->setValue(status);
}

void LoadingWindow::reject()
{
    // The signal is emitted before the base class closes the dialog, so listeners hear of the
    // cancel while the window is still open.
    emit cancelRequested();
    QDialog::reject();
}
