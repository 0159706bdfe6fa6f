/*
 * A window that drives a TrySession. It draws the newest episode on a canvas, lists observations
 * and rewards in tables, and sends actions taken from the TryActionPanel sliders and keys, or zero
 * or random actions. Control goes in a loop: ready() sets up the panels and sends the first reset;
 * resetDone() and stepped() update the state and call scheduleNext(); scheduleNext() arms m_timer,
 * whose tick() sends the next step. Drawing and the observation rows are refreshed at most once
 * per kFrameMs through m_frameTimer and m_drawDue. Buttons and tables take no focus, so keys reach
 * the window and the action panel, and space toggles play.
 */
#include "training/trywindow.h"

#include "editor/canvas.h"
#include "training/episodedrawing.h"
#include "training/runfile.h"
#include "training/spacenames.h"
#include "training/tryactionpanel.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// This background marks every cell of an observation row whose value is not finite or lies outside
// its declared range.
const QColor kOutside(QStringLiteral("#8a3a3a"));

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *result = new QPushButton(text, parent);
    // The keys drive the actions, whichever button was pressed last.
    result->setFocusPolicy(Qt::NoFocus);
    return result;
}

// Tables are read-only and take no focus, so the action keys keep reaching the window.
QTableWidget *table(const QStringList &headers, QWidget *parent)
{
    auto *result = new QTableWidget(0, int(headers.size()), parent);
    result->setHorizontalHeaderLabels(headers);
    result->verticalHeader()->hide();
    result->horizontalHeader()->setStretchLastSection(true);
    result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    result->setFocusPolicy(Qt::NoFocus);
    return result;
}

void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    // The item is created on first use; setItem() gives it to the table.
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem();
        table->setItem(row, column, item);
    }
    item->setText(text);
}

QString numberText(double value)
{
    // The 'g' format with 5 significant digits shows 0.000123456 as 0.00012346 and 1234567 as
    // 1.2346e+06.
    return QString::number(value, 'g', 5);
}

} // namespace

const QList<double> &TryWindow::speeds()
{
    // The list order is the speed box's order, and setSpeed() takes an index into it. The last
    // entry, 0, means no delay between steps.
    static const QList<double> all = {0.1, 0.25, 0.5, 1.0, 2.0, 4.0, 0.0};
    return all;
}

TryWindow::TryWindow(Scene *scene, const QString &python, const QString &sceneName,
                     const QString &runsFolder, QWidget *parent)
    : QWidget(parent)
    , m_session(new TrySession(this))
    , m_scene(new QGraphicsScene(this))
    , m_view(new Canvas())
    , m_drawing(std::make_unique<EpisodeDrawing>(m_scene))
    , m_actions(new TryActionPanel())
    , m_observations(table({QStringLiteral("Observation"), QStringLiteral("Value"),
                            QStringLiteral("Declared range")},
                           this))
    , m_rewards(table(
          {QStringLiteral("Reward"), QStringLiteral("This step"), QStringLiteral("Episode")}, this))
    , m_status(new QLabel(QStringLiteral("Starting the environment...")))
    , m_message(new QLabel())
    , m_report(new QPlainTextEdit())
    , m_modeBox(new QComboBox())
    , m_speedBox(new QComboBox())
    , m_playButton(button(QStringLiteral("Pause"), this))
    , m_recordButton(button(QStringLiteral("Record"), this))
    , m_restartButton(button(QStringLiteral("Restart"), this))
    , m_timer(new QTimer(this))
    , m_frameTimer(new QTimer(this))
    , m_sceneName(sceneName)
    , m_runsFolder(runsFolder)
{
    // Closing the window deletes it. The destructor then ends the child.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Qorv - Try %1").arg(sceneName));
    const SpaceNames names = SpaceNames::of(scene);
    m_observationNames = names.observations;
    m_actionNames = names.actions;

    // A fixed rectangle keeps the scene from growing to fit the moving bodies.
    m_scene->setSceneRect(-5000, -5000, 10000, 10000);
    // Every body moves every frame: an index would be rebuilt for nothing.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_view->setScene(m_scene);
    m_view->setFocusPolicy(Qt::NoFocus);

    // The item order is read back as Mode by index in nextAction() and setMode().
    m_modeBox->addItems(
        {QStringLiteral("Hand"), QStringLiteral("Zero actions"), QStringLiteral("Random actions")});
    m_modeBox->setFocusPolicy(Qt::NoFocus);
    for (double speed : speeds())
        m_speedBox->addItem(speed > 0 ? QStringLiteral("%1×").arg(speed)
                                      : QStringLiteral("As fast as it goes"));
    // The box starts at 1×.
    m_speedBox->setCurrentIndex(int(speeds().indexOf(1.0)));
    m_speedBox->setFocusPolicy(Qt::NoFocus);
    connect(m_speedBox, &QComboBox::currentIndexChanged, this, [this] { scheduleNext(); });

    auto *stepButton = button(QStringLiteral("Step"), this);
    auto *newSeed = button(QStringLiteral("Reset (new seed)"), this);
    auto *sameSeed = button(QStringLiteral("Reset (same seed)"), this);
    auto *checkButton = button(QStringLiteral("Check"), this);
    m_recordButton->setCheckable(true);
    // Restart is enabled only after a stall or the child's end, and ready() disables it again.
    m_restartButton->setEnabled(false);
    connect(m_playButton, &QPushButton::clicked, this, [this] { m_playing ? pause() : play(); });
    connect(stepButton, &QPushButton::clicked, this, &TryWindow::singleStep);
    connect(newSeed, &QPushButton::clicked, this, [this] { resetEpisode(false); });
    connect(sameSeed, &QPushButton::clicked, this, [this] { resetEpisode(true); });
    connect(m_recordButton, &QPushButton::toggled, this, &TryWindow::setRecording);
    connect(checkButton, &QPushButton::clicked, this, &TryWindow::runCheck);
    connect(m_restartButton, &QPushButton::clicked, this, [this] {
        m_restartButton->setEnabled(false);
        showMessage(QString());
        m_status->setText(QStringLiteral("Starting the environment..."));
        m_session->restart();
    });

    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(m_message, &QLabel::linkActivated, this, [this](const QString &link) {
        const qsizetype colon = link.lastIndexOf(QLatin1Char(':'));
        emit scriptLineRequested(link.left(colon), link.mid(colon + 1).toInt());
    });
    m_report->setReadOnly(true);
    m_report->setFocusPolicy(Qt::NoFocus);
    // A table of columns: the style sheet gives it a fixed-width font.
    m_report->setObjectName(QStringLiteral("TryReport"));
    // The report stays hidden until a check is run.
    m_report->hide();

    // Time on one row, what is sent and kept on the other, so a small screen holds them.
    auto *time = new QHBoxLayout();
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_playButton, stepButton, m_speedBox, newSeed, sameSeed})
        time->addWidget(widget);
    time->addStretch();
    auto *controls = new QHBoxLayout();
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_modeBox, m_recordButton, checkButton, m_restartButton})
        controls->addWidget(widget);
    controls->addStretch();
    auto *left = new QVBoxLayout();
    left->addWidget(m_view, 1);
    left->addLayout(time);
    left->addLayout(controls);
    left->addWidget(m_status);
    left->addWidget(m_message);
    left->addWidget(m_report);
    auto *right = new QVBoxLayout();
    right->addWidget(m_actions);
    right->addWidget(m_observations, 2);
    right->addWidget(m_rewards, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // A precise timer keeps short intervals at fast speeds close to their set value.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &TryWindow::tick);

    connect(m_session, &TrySession::ready, this, &TryWindow::ready);
    connect(m_session, &TrySession::resetDone, this, &TryWindow::resetDone);
    connect(m_session, &TrySession::stepped, this, &TryWindow::stepped);
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &QTimer::timeout, this, [this] {
        // When the frame ends with an update due, it is drawn and the timer is re-armed. When
        // nothing is due, the timer stays off, so the next update is drawn at once.
        if (std::exchange(m_drawDue, false)) {
            drawNewest();
            showVisibleObservations();
            m_frameTimer->start(kFrameMs);
        }
    });
    connect(m_observations->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TryWindow::showVisibleObservations);
    connect(m_session, &TrySession::recordsRead, this, &TryWindow::recordsRead);
    // After the reader restarts, its episode numbers start anew, so drawNewest() must build again
    // from the new start record.
    connect(m_session, &TrySession::recordsRestarted, this, [this] { m_drawnEpisode = -1; });
    connect(m_session, &TrySession::failed, this, [this](const QString &message) {
        m_status->setText(QStringLiteral("The environment could not be started."));
        // The label shows rich text, so the message is escaped and its newlines become <br>.
        showMessage(message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
    });
    connect(m_session, &TrySession::scriptFailed, this, [this](const TryError &error) {
        // The episode is over: tick() sends nothing more until a reset.
        m_over = true;
        QString text =
            QStringLiteral("%1() failed: %2").arg(error.doing, error.message.toHtmlEscaped());
        // A clickable file and line appear only when the failure passed through the script.
        if (error.line > 0)
            text += QStringLiteral(" <a href=\"%1:%2\">%3, line %2</a>")
                        .arg(error.file.toHtmlEscaped())
                        .arg(error.line)
                        .arg(QFileInfo(error.file).fileName().toHtmlEscaped());
        showMessage(text + QStringLiteral("<br>Reset to start a new episode."));
        updateStatus();
    });
    connect(m_session, &TrySession::stalled, this, [this](int ms) {
        // The child was ended, so play stops and Restart is offered.
        pause();
        m_restartButton->setEnabled(true);
        showMessage(QStringLiteral("The environment did not answer within %1 s (does the "
                                   "script's step() loop forever?); its process was ended. "
                                   "Restart starts it again.")
                        .arg(ms / 1000.0));
    });
    connect(m_session, &TrySession::ended, this,
            [this](const QString &reason, const QString &tail) {
                pause();
                m_restartButton->setEnabled(true);
                showMessage((reason + QStringLiteral("\n") + tail)
                                .trimmed()
                                .toHtmlEscaped()
                                .replace(QLatin1Char('\n'), QStringLiteral("<br>")));
            });
    connect(m_session, &TrySession::checked, this, [this](const EnvCheckReport &report) {
        m_report->setPlainText(report.table());
        m_report->show();
        // runCheck() stopped the step timer, so playing resumes here once the report is shown.
        scheduleNext();
    });
    // The launch comes last, after every connection is in place.
    m_session->launch(scene, python);
}

TryWindow::~TryWindow()
{
    // Ends the child now, before the widgets its answers would reach.
    disconnect(m_session, nullptr, this, nullptr);
    m_session->stop();
}

QString TryWindow::statusText() const
{
    return m_status->text();
}

QString TryWindow::messageText() const
{
    return m_message->text();
}

QString TryWindow::reportText() const
{
    return m_report->toPlainText();
}

void TryWindow::ready(const TryInfo &info)
{
    // ready() also follows a restart, which is why Restart is disabled here.
    m_restartButton->setEnabled(false);
    QStringList actionNames;
    for (qsizetype i = 0; i < info.actionLow.size(); ++i)
        actionNames << SpaceNames::nameOf(m_actionNames, i);
    // The panel gets one slider per action-space value. Its count() is what nextAction() walks,
    // matched to actionLow.
    m_actions->setActions(actionNames, info.actionLow, info.actionHigh, info.sceneActionBounds);
    m_observations->setRowCount(int(info.observationLow.size()));
    for (int i = 0; i < info.observationLow.size(); ++i) {
        setCell(m_observations, i, 0, SpaceNames::nameOf(m_observationNames, i));
        setCell(m_observations, i, 2,
                QStringLiteral("%1 … %2").arg(numberText(info.observationLow[i]),
                                              numberText(info.observationHigh[i])));
    }
    // One more row than there are reward names, for the total.
    m_rewards->setRowCount(int(info.rewardNames.size()) + 1);
    for (int i = 0; i < info.rewardNames.size(); ++i)
        setCell(m_rewards, i, 0, info.rewardNames[i]);
    setCell(m_rewards, int(info.rewardNames.size()), 0, QStringLiteral("total"));
    // The seed is drawn from [0, 2^30).
    m_seed = QRandomGenerator::global()->bounded(1 << 30);
    // The episode is -1 until resetDone() reports the real number, so the status shows episode 0
    // meanwhile.
    m_episode = -1;
    // This reset is accepted because the session cleared its wait before emitting ready().
    m_session->reset(m_seed);
}

void TryWindow::resetDone(const QList<double> &observation, int episode)
{
    m_episode = episode;
    m_step = 0;
    m_over = false;
    m_ending.clear();
    // One running sum per reward name, all zero at each episode start.
    m_episodeSums = QList<double>(m_session->info().rewardNames.size(), 0.0);
    for (int i = 0; i < m_rewards->rowCount(); ++i) {
        setCell(m_rewards, i, 1, QStringLiteral("-"));
        setCell(m_rewards, i, 2, QStringLiteral("0"));
    }
    showObservation(observation);
    updateStatus();
    scheduleNext();
}

void TryWindow::stepped(const TryStep &step)
{
    m_step = step.step;
    showObservation(step.observation);
    double total = 0;
    double episodeTotal = 0;
    // Only as many rewards are counted as there are both values and names. With rewards 0.5 and
    // -0.2, the total row shows 0.3 for this step.
    for (int i = 0; i < step.rewards.size() && i < m_episodeSums.size(); ++i) {
        m_episodeSums[i] += step.rewards[i];
        total += step.rewards[i];
        // The episode total is the sum of the running sums, recomputed each step.
        episodeTotal += m_episodeSums[i];
        setCell(m_rewards, i, 1, numberText(step.rewards[i]));
        setCell(m_rewards, i, 2, numberText(m_episodeSums[i]));
    }
    const int last = m_rewards->rowCount() - 1;
    setCell(m_rewards, last, 1, numberText(total));
    setCell(m_rewards, last, 2, numberText(episodeTotal));
    if (step.terminated || step.truncated) {
        m_over = true;
        // When both flags are set, the text says Terminated.
        m_ending =
            QStringLiteral("%1 at step %2")
                .arg(step.terminated ? QStringLiteral("Terminated") : QStringLiteral("Truncated"))
                .arg(step.step);
        if (step.endLine > 0)
            m_ending += QStringLiteral(" by %1, line %2")
                            .arg(QFileInfo(step.endFile).fileName())
                            .arg(step.endLine);
        // The end stays in view until a reset starts the next episode.
    }
    updateStatus();
    scheduleNext();
}

void TryWindow::showObservation(const QList<double> &observation)
{
    m_observation = observation;
    // A scene of many bodies observes thousands of values: only the rows in view are filled,
    // at most once a frame.
    if (m_frameTimer->isActive()) {
        m_drawDue = true;
        return;
    }
    showVisibleObservations();
    m_frameTimer->start(kFrameMs);
}

void TryWindow::showVisibleObservations()
{
    const TryInfo &info = m_session->info();
    // The rows are limited to the shorter of the observation and the table, so neither is indexed
    // past its end.
    const int rows = std::min(int(m_observation.size()), m_observations->rowCount());
    if (rows == 0)
        return;
    // rowAt() gives -1 where no row lies. A -1 at the top becomes 0. A -1 at the bottom means the
    // rows end above it, so the last row is taken. With 3 rows in a tall view, rows 0 to 2 are
    // filled.
    int first = m_observations->rowAt(0);
    int last = m_observations->rowAt(m_observations->viewport()->height() - 1);
    first = first < 0 ? 0 : first;
    last = last < 0 ? rows - 1 : std::min(last, rows - 1);
    for (int i = first; i <= last; ++i) {
        const double value = m_observation[i];
        setCell(m_observations, i, 1, numberText(value));
        // value(i) gives 0 for a bound missing from the lists.
        const bool outside = !std::isfinite(value) || value < info.observationLow.value(i)
                             || value > info.observationHigh.value(i);
        for (int column = 0; column < 3; ++column) {
            if (QTableWidgetItem *item = m_observations->item(i, column))
                item->setBackground(outside ? QBrush(kOutside) : QBrush());
        }
        // Column 1 exists here because setCell() just created it.
        m_observations->item(i, 1)->setToolTip(
            outside ? QStringLiteral("Outside its declared range") : QString());
    }
}

void TryWindow::recordsRead()
{
    if (m_frameTimer->isActive()) {
        m_drawDue = true;
        return;
    }
    drawNewest();
    showVisibleObservations();
    m_frameTimer->start(kFrameMs);
}

void TryWindow::drawNewest()
{
    const TrainingRecordReader &records = m_session->records();
    const RecordLayout &layout = m_session->layout();
    // Only the newest episode is drawn.
    const int episode = records.episodeCount() - 1;
    if (episode < 0)
        return;
    // The drawing is built once per episode from its start record; after that, only each step's
    // values are shown.
    if (episode != m_drawnEpisode) {
        const float *start = records.startRecord(episode);
        if (!start)
            return;
        m_drawing->build(layout, start);
        m_drawnEpisode = episode;
    }
    const qsizetype newest = records.stepCount() - 1;
    // A step from an earlier episode is not shown, so right after a reset the new start stands
    // alone.
    if (newest >= 0 && records.episodeOfStep(newest) == episode)
        m_drawing->show(layout, records.step(newest));
}

QList<double> TryWindow::nextAction()
{
    const TryInfo &info = m_session->info();
    // Hand uses the panel values as they are. Zero replaces each with 0. Random draws each
    // uniformly from [low, high), since generateDouble() lies in [0, 1).
    QList<double> action = m_actions->values();
    const auto mode = Mode(m_modeBox->currentIndex());
    for (qsizetype i = 0; i < action.size(); ++i) {
        if (mode == Mode::Zero)
            action[i] = 0.0;
        else if (mode == Mode::Random)
            action[i] = info.actionLow[i]
                        + (info.actionHigh[i] - info.actionLow[i])
                              * QRandomGenerator::global()->generateDouble();
    }
    return action;
}

void TryWindow::tick()
{
    // Nothing is sent while paused, after an episode's end, or before the child is ready.
    if (!m_playing || m_over || !m_session->isReady())
        return;
    // A step still under way: the next one goes as soon as it is answered, so that a slow
    // answer delays one step instead of every one after it.
    if (m_session->waiting()) {
        // The due step is sent by scheduleNext() when the answer arrives.
        m_stepDue = true;
        return;
    }
    m_stepDue = false;
    m_session->step(nextAction());
}

// This is called after every answer and every speed change. Stopped or over, it clears the timer
// and any due step.
void TryWindow::scheduleNext()
{
    if (!m_playing || m_over) {
        m_timer->stop();
        m_stepDue = false;
        return;
    }
    const double speed = speeds().value(m_speedBox->currentIndex(), 1.0);
    // At full speed, a zero single-shot timer fires once the event loop is free. Each answer calls
    // this again, so steps follow answers one to one.
    if (speed <= 0) {
        // As fast as it goes: the next step as soon as the last one is answered.
        m_timer->setSingleShot(true);
        m_timer->start(0);
        return;
    }
    // A step that fell due while waiting goes now.
    if (m_stepDue)
        tick();
    const double stepsPerSecond = std::max(1.0, m_session->info().stepsPerSecond);
    // For example, 60 steps per second at 2× gives round(1000 / 120) = 8 ms, and at 0.1× gives 167
    // ms. Both the rate and the interval are kept at 1 or more.
    const int interval = std::max(1, int(std::lround(1000.0 / (stepsPerSecond * speed))));
    // At a set speed the steps keep their own beat, whenever the answers come.
    if (!m_timer->isActive() || m_timer->isSingleShot() || m_timer->interval() != interval) {
        m_timer->setSingleShot(false);
        m_timer->start(interval);
    }
}

void TryWindow::setMode(Mode mode)
{
    m_modeBox->setCurrentIndex(int(mode));
}

void TryWindow::setSpeed(int index)
{
    m_speedBox->setCurrentIndex(index);
}

void TryWindow::play()
{
    m_playing = true;
    m_playButton->setText(QStringLiteral("Pause"));
    scheduleNext();
}

void TryWindow::pause()
{
    m_playing = false;
    m_playButton->setText(QStringLiteral("Play"));
    m_timer->stop();
}

void TryWindow::singleStep()
{
    // A single step always pauses first, and it is sent only when the session would accept it.
    pause();
    if (!m_over && m_session->isReady() && !m_session->waiting())
        m_session->step(nextAction());
}

void TryWindow::resetEpisode(bool sameSeed)
{
    // The same seed replays the last episode's start. A new seed is drawn from [0, 2^30).
    if (!sameSeed)
        m_seed = QRandomGenerator::global()->bounded(1 << 30);
    m_session->reset(m_seed);
}

void TryWindow::setRecording(bool on)
{
    if (!on) {
        // The path is shown only if a recording was actually open.
        if (m_session->isRecording())
            showMessage(QStringLiteral("Recorded to %1; File > Open Run replays it.")
                            .arg(QDir::toNativeSeparators(m_session->recordingPath()))
                            .toHtmlEscaped());
        m_session->stopRecording();
        return;
    }
    QString error;
    // The file name is built from the scene's base name with "-try" added and the current time,
    // inside the runs folder.
    const QString path = QDir(m_runsFolder)
                             .filePath(runfile::fileNameFor(
                                 QFileInfo(m_sceneName).completeBaseName() + QStringLiteral("-try"),
                                 QDateTime::currentDateTime()));
    if (!QDir().mkpath(m_runsFolder) || !m_session->startRecording(path, m_sceneName, &error)) {
        showMessage(QStringLiteral("Cannot record to %1: %2").arg(path, error).toHtmlEscaped());
        // Signals are blocked so that unchecking the button does not call setRecording(false)
        // again.
        const QSignalBlocker blocker(m_recordButton);
        m_recordButton->setChecked(false);
        return;
    }
    showMessage(
        QStringLiteral("Recording to %1").arg(QDir::toNativeSeparators(path)).toHtmlEscaped());
    // A recording starts with an episode of its own.
    if (!m_session->reset(m_seed = QRandomGenerator::global()->bounded(1 << 30)))
        showMessage(QStringLiteral("Recording starts with the next reset."));
}

void TryWindow::runCheck()
{
    // The timer is stopped so no step competes with the check; the checked() handler schedules
    // again.
    m_timer->stop();
    m_report->setPlainText(QStringLiteral("Checking..."));
    m_report->show();
    // The check runs 10 episodes of 1000 steps. It is refused while a command waits or before
    // ready().
    if (!m_session->check(10, 1000))
        m_report->setPlainText(QStringLiteral("The environment is busy; try again."));
}

void TryWindow::showMessage(const QString &text)
{
    m_message->setText(text);
}

void TryWindow::updateStatus()
{
    // The episode is shown counted from 1.
    QString text =
        QStringLiteral("Episode %1 · step %2 · seed %3").arg(m_episode + 1).arg(m_step).arg(m_seed);
    if (!m_ending.isEmpty())
        text += QStringLiteral(" · ") + m_ending;
    if (m_actions->count() == 0)
        text += QStringLiteral(" · no actions");
    m_status->setText(text);
}

void TryWindow::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeats and keys the panel does not take fall through. A first press of space toggles
    // play; anything else goes to the base class.
    if (event->isAutoRepeat() || !m_actions->press(event->key())) {
        if (!event->isAutoRepeat() && event->key() == Qt::Key_Space)
            m_playing ? pause() : play();
        else
            QWidget::keyPressEvent(event);
    }
}

void TryWindow::keyReleaseEvent(QKeyEvent *event)
{
    // A release the panel does not know goes to the base class.
    if (event->isAutoRepeat() || !m_actions->release(event->key()))
        QWidget::keyReleaseEvent(event);
}

void TryWindow::changeEvent(QEvent *event)
{
    // A key released while another window has the keyboard never comes here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        m_actions->releaseAll();
    QWidget::changeEvent(event);
}
