#include "training/trainer.h"

#include "training/trainingprogram.h"
#include "training/trainingwindow.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QString trainingCode(const QString &algorithm, const QString &customTrainFile)
{
    if (algorithm != QLatin1String("custom"))
        return trainingprogram::builtInCode(algorithm);
    QFile file(customTrainFile);
    if (customTrainFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

Trainer::Trainer(const QString &interpreterPath, const QString &module, const RecordLayout &layout,
                 const QString &algorithm, const QString &customTrainFile, QObject *parent)
    : QObject(parent)
    , m_program(interpreterPath)
    , m_script(trainingprogram::compose(module, trainingCode(algorithm, customTrainFile)))
    , m_layout(layout)
    , m_records(layout.startLength(), layout.stepLength(), layout.rewardCount())
{
}

Trainer::~Trainer()
{
    stop();
    if (m_window) {
        disconnect(m_window, nullptr, this, nullptr);
        delete m_window.data();
    }
}

QString Trainer::scriptDirectory() const
{
    return m_dir ? m_dir->path() : QString();
}

void Trainer::start()
{
    if (m_started)
        return;
    m_started = true;

    // A private folder (mode 0700): Python puts the program's folder first on its import path,
    // so nothing of another user may lie beside the program.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->isValid() ? m_dir->filePath(QStringLiteral("qorv_training.py")) : QString();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(m_script.toUtf8()) < 0 || !file.flush()) {
        fail(QStringLiteral("Could not write the training program to a temporary folder."));
        return;
    }
    file.close();

    m_process = new QProcess(this);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setChildProcessModifier([] {
        // Its own process group, so that stopping reaches everything it starts; and it ends
        // when the editor does, however the editor ends.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &Trainer::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &Trainer::readError);
    connect(m_process, &QProcess::finished, this, &Trainer::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &Trainer::onError);
    m_process->start(m_program, {path});
    if (m_process)
        m_pid = m_process->processId();
}

void Trainer::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_stopping = true;
    const qint64 pid = m_process->processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGTERM);
    if (!m_process->waitForFinished(2000) && m_process) {
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

void Trainer::readOutput()
{
    if (m_process)
        acceptOutput(m_process->readAllStandardOutput());
}

void Trainer::acceptOutput(const QByteArray &bytes)
{
    if (m_failed || bytes.isEmpty())
        return;
    if (!m_dataSeen) {
        m_dataSeen = true;
        if (m_opensWindow)
            openWindow();
        emit dataStarted();
    }
    const qsizetype steps = m_records.stepCount();
    const int episodes = m_records.episodeCount();
    m_records.feed(bytes);
    if (m_records.stepCount() != steps || m_records.episodeCount() != episodes)
        emit recordsRead();
    if (m_records.isCorrupt() && !m_corruptReported) {
        m_corruptReported = true;
        emit streamCorrupt(m_records.error());
    }
}

void Trainer::readError()
{
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAllStandardError();
    m_errTail.append(bytes);
    if (m_errTail.size() > kErrorTailBytes)
        m_errTail.remove(0, m_errTail.size() - kErrorTailBytes);

    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        // A line that never ends (a progress bar) is not a marker: it is dropped, not kept.
        if (!m_errLineTooLong) {
            m_errLine.append(bytes.constData() + from, stop - from);
            if (m_errLine.size() > kMaxMarkerLine) {
                m_errLine.clear();
                m_errLineTooLong = true;
            }
        }
        if (end < 0)
            break;
        if (!m_errLineTooLong && !m_failed) {
            if (m_errLine.startsWith("<<IMPORT>>"))
                emit importFinished();
            else if (m_errLine.startsWith("<<ACTION_SPACE>>") && !m_dataSeen)
                fail(QStringLiteral("Action space has 0 actions."));
        }
        m_errLine.clear();
        m_errLineTooLong = false;
        from = end + 1;
    }
}

void Trainer::onFinished(int exitCode, QProcess::ExitStatus status)
{
    if (!m_process)
        return;
    // Whatever the child wrote last still counts.
    readOutput();
    readError();
    m_process->deleteLater();
    m_process = nullptr;

    const bool crashed = status == QProcess::CrashExit;
    if (m_stopping)
        m_endText = QStringLiteral("Training stopped");
    else if (crashed)
        m_endText = QStringLiteral("Training stopped: crashed");
    else if (exitCode != 0)
        m_endText = QStringLiteral("Training stopped: exit code %1").arg(exitCode);
    else
        m_endText = QStringLiteral("Training finished");

    if (!m_dataSeen && !m_stopping) {
        // Ending before any data is a failure, whatever the exit code.
        const QString reason = crashed || exitCode != 0
            ? m_endText.mid(QStringLiteral("Training ").size())
            : QStringLiteral("ended without sending any data");
        const QString tail = errorTail();
        fail(QStringLiteral("The training program %1.").arg(reason)
             + (tail.isEmpty() ? QString() : QStringLiteral("\n\n") + tail));
    }
    emit ended(m_endText);
}

void Trainer::onError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !m_process)
        return;
    const QString message = QStringLiteral("Could not start \"%1\": %2").arg(m_program, m_process->errorString());
    m_process->deleteLater();
    m_process = nullptr;
    m_endText = QStringLiteral("Training stopped");
    fail(message);
}

void Trainer::fail(const QString &message)
{
    if (m_failed)
        return;
    m_failed = true;
    // Queued: the receiver may show a modal box, which must not run inside QProcess's own
    // handlers or inside start().
    QMetaObject::invokeMethod(this, [this, message] { emit failed(message); }, Qt::QueuedConnection);
}

QString Trainer::errorTail(int lines) const
{
    QStringList kept;
    const QList<QByteArray> all = m_errTail.split('\n');
    for (auto it = all.crbegin(); it != all.crend() && kept.size() < lines; ++it) {
        // A progress bar rewrites its line with carriage returns: its last state counts.
        QByteArray line = *it;
        const qsizetype cr = line.lastIndexOf('\r', line.endsWith('\r') ? line.size() - 2 : -1);
        if (cr >= 0)
            line = line.mid(cr + 1);
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("<<IMPORT>>") || (kept.isEmpty() && line.trimmed().isEmpty()))
            continue;
        kept.prepend(QString::fromUtf8(line));
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

void Trainer::openWindow()
{
    m_window = new TrainingWindow(this);
    connect(m_window, &QObject::destroyed, this, [this] {
        stop();
        deleteLater();
    });
    m_window->showMaximized();
}
