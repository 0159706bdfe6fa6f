/*
 * Replays a training run's recorded steps in a graphics scene and charts their rewards while the
 * run goes on. A timer calls tick, which turns the toolbar speed into a number of steps and calls
 * advance. Advance either shows the next step through showStep, which adds one graph point per
 * reward, or, while following, jumps to the start of the newest episode. Seeking by slider, arrow
 * key or chosen episode goes through seek, which rebuilds the stage when the episode changes and
 * refills both reward graphs. The Trainer's signals feed recordsRead (last step and slider range),
 * evaluations, settings, markers, model reports and the end text, from which statusText composes
 * the status label.
 */
#include "training/trainingwindow.h"

#include "editor/canvas.h"
#include "training/agentplay.h"
#include "training/drawnvalueslabel.h"
#include "training/evaluationchart.h"
#include "training/graphwidget.h"
#include "training/playsummary.h"
#include "training/policyexportoffer.h"
#include "training/replaystage.h"
#include "training/replaytoolbar.h"
#include "training/replaywidget.h"
#include "training/trainer.h"
#include "training/trainingprogress.h"
#include "training/videosaving.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// How often the progress under the replay is brought up to date.
constexpr int kProgressIntervalMs = 1000;

} // namespace

// Lays out the view and its controls on the left and the charts on the right, and wires the
// controls to seeking and playback. With a run, it first catches up on what the run already holds
// and then connects each signal for what comes later. Without a run the replay timer still starts,
// but tick returns at once.
TrainingWindow::TrainingWindow(Trainer *run, QWidget *parent)
    : QMainWindow(parent)
    , m_run(run)
    , m_scene(new QGraphicsScene(this))
    , m_view(new Canvas())
    , m_controls(new ReplayWidget())
    , m_toolbar(new ReplayToolbar())
    , m_status(new QLabel())
    , m_settings(new QLabel())
    , m_timer(new QTimer(this))
    , m_progressTimer(new QTimer(this))
{
    setWindowTitle(titleFor(run));
    // Closing destroys the window; the destructor then cuts it off from the run.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window takes keyboard focus and its child widgets refuse it, so Space, End and the arrow
    // keys reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("TrainingWindow"));

    // A fixed rectangle keeps the scene from growing its bounds to every item it has held.
    m_scene->setSceneRect(-5000, -5000, 10000, 10000);
    m_view->setScene(m_scene);
    // Without a run the stage gets an empty RecordLayout.
    m_stage = std::make_unique<ReplayStage>(m_scene, run ? run->layout() : RecordLayout());
    m_view->setFocusPolicy(Qt::NoFocus);
    auto *wrapper = new QWidget();
    wrapper->setObjectName(QStringLiteral("ViewWrapper"));
    auto *wrapperLayout = new QHBoxLayout(wrapper);
    wrapperLayout->setContentsMargins(1, 1, 1, 1);
    wrapperLayout->addWidget(m_view);

    m_controls->setFocusPolicy(Qt::NoFocus);
    m_status->setObjectName(QStringLiteral("RunStatus"));
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);
    m_status->setText(QStringLiteral("Training..."));

    m_settings->setObjectName(QStringLiteral("RunSettings"));
    m_settings->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until showSettings has a reported settings object to show.
    m_settings->hide();

    auto *left = new QWidget();
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(wrapper, 1);
    leftLayout->addWidget(m_controls);
    leftLayout->addWidget(m_toolbar);
    m_drawn = new DrawnValuesLabel();
    leftLayout->addWidget(m_drawn);
    leftLayout->addWidget(m_status);
    leftLayout->addWidget(m_settings);

    const QStringList names = run ? run->layout().rewardNames : QStringList();
    auto *graphs = new QWidget();
    graphs->setObjectName(QStringLiteral("GraphWidget"));
    // Hidden charts give their height to the others.
    auto *graphLayout = new QVBoxLayout(graphs);
    m_rewardGraph = new GraphWidget(QStringLiteral("Reward"), names);
    m_cumulativeGraph = new GraphWidget(QStringLiteral("Cumulative Reward"), names);
    m_rewardGraph->setFocusPolicy(Qt::NoFocus);
    m_cumulativeGraph->setFocusPolicy(Qt::NoFocus);
    graphLayout->addWidget(m_rewardGraph, 1);
    graphLayout->addWidget(m_cumulativeGraph, 1);
    m_evaluationChart = new EvaluationChart();
    m_evaluationChart->setFocusPolicy(Qt::NoFocus);
    m_evaluationText = new QLabel();
    m_evaluationText->setObjectName(QStringLiteral("EvaluationText"));
    m_evaluationText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    graphLayout->addWidget(m_evaluationChart, 1);
    graphLayout->addWidget(m_evaluationText);
    // The chart comes with the first evaluation; until then a run that evaluates says when it
    // will. A saved run replayed holds no evaluations.
    const bool evaluates =
        run && run->options().evaluationInterval > 0 && !run->options().runFolder.isEmpty();
    m_evaluationChart->hide();
    m_evaluationText->setVisible(evaluates);
    if (evaluates)
        m_evaluationText->setText(QStringLiteral("Evaluation every %1 steps: none yet")
                                      .arg(QLocale().toString(run->options().evaluationInterval)));

    auto *central = new QWidget();
    auto *layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    // The replay side gets three parts of the width and the charts two.
    layout->addWidget(left, 3);
    layout->addWidget(graphs, 2);
    setCentralWidget(central);
    resize(1200, 700);

    // The names the script gives its rewards say what it rewards: the default component then
    // stays hidden until it gets a reward of its own.
    m_defaultReward = names.size() > 1 ? int(names.indexOf(QStringLiteral("default"))) : -1;
    // Hides the default series when it was found; with -1 the call does nothing.
    showDefaultReward(m_defaultReward < 0);

    m_timer->setInterval(kInterval);
    connect(m_timer, &QTimer::timeout, this, &TrainingWindow::tick);
    m_progressTimer->setInterval(kProgressIntervalMs);
    // Once a second the status is rebuilt, so elapsed time and progress move even when no records
    // come.
    connect(m_progressTimer, &QTimer::timeout, this, [this] { m_status->setText(statusText()); });
    // While a run trains, the replay keeps to its newest episodes; a saved run plays from the
    // start.
    m_controls->setFollowing(run && !run->isReplay());
    connect(m_controls, &ReplayWidget::followToggled, this, [this](bool following) {
        if (following)
            jumpToLatest();
    });
    // The timer stops so the replay does not move the slider while it is being dragged.
    connect(m_controls, &ReplayWidget::sliderPressed, this, [this](int v) {
        // Looking back means leaving the newest episodes.
        m_controls->setFollowing(false);
        seek(v);
        m_timer->stop();
    });
    connect(m_controls, &ReplayWidget::sliderMoved, this, [this](int v) { seek(v); });
    connect(m_controls, &ReplayWidget::sliderReleased, this, [this](int v) {
        seek(v);
        // A replay the user paused stays paused after the drag.
        if (!m_paused)
            resume();
    });
    connect(m_controls, &ReplayWidget::resumed, this, &TrainingWindow::resume);
    // Drops the fraction of a step carried over from the old speed.
    connect(m_toolbar, &ReplayToolbar::speedChanged, this, [this] { m_stepCredit = 0; });
    connect(m_toolbar, &ReplayToolbar::episodeChosen, this, &TrainingWindow::showEpisode);
    connect(m_toolbar, &ReplayToolbar::saveVideoRequested, this, [this] {
        if (m_run)
            VideoSaving::ask(this, m_run, std::max(0, m_currentEpisode));
    });
    connect(m_toolbar, &ReplayToolbar::modelRequested, this, [this] {
        if (m_run)
            AgentPlay::offer(this, m_run);
    });
    connect(m_toolbar, &ReplayToolbar::policyExportRequested, this, [this] {
        if (m_run)
            PolicyExportOffer::offer(this, m_run);
    });
    connect(m_controls, &ReplayWidget::paused, this, &TrainingWindow::pause);
    if (run) {
        connect(run, &Trainer::recordsRead, this, &TrainingWindow::recordsRead);
        // Whatever the run already holds (a window may be opened on a run with data).
        recordsRead();
        connect(run, &Trainer::ended, this, &TrainingWindow::runEnded);
        // The status mentions a saved model, so a model report rebuilds it.
        connect(run, &Trainer::modelReported, this, [this] { m_status->setText(statusText()); });
        // What came before the window opened, then what comes after.
        for (const Evaluation &evaluation : run->evaluations())
            evaluated(evaluation);
        connect(run, &Trainer::evaluated, this, &TrainingWindow::evaluated);
        showSettings();
        connect(run, &Trainer::settingsReported, this, &TrainingWindow::showSettings);
        connect(run, &Trainer::markerRead, this, &TrainingWindow::markerRead);
        // What the player reported before this window opened.
        followPlayTimeStep();
        connect(run, &Trainer::modelReported, this, &TrainingWindow::offerModel);
        offerModel();
        // The message stays in every later status, since statusText appends it.
        connect(run, &Trainer::streamCorrupt, this, [this](const QString &message) {
            m_corruptText =
                QStringLiteral("The training data is corrupt (%1); the replay stops there while "
                               "training goes on.")
                    .arg(message);
            m_status->setText(statusText());
        });
    }
    m_timer->start();
    // Only a live run has progress that changes; a saved run's status is fixed.
    if (run && !run->isReplay())
        m_progressTimer->start();
}

TrainingWindow::~TrainingWindow()
{
    // The run learns of the end through `destroyed`; nothing of it may reach this window now.
    if (m_run)
        disconnect(m_run, nullptr, this, nullptr);
}

// An empty model path means the run saves nothing, so it gets its own default stop; otherwise it
// has kStopGraceMs to save.
void TrainingWindow::stopRun(Trainer *run)
{
    if (run->options().modelPath.isEmpty())
        run->stop();
    else
        run->stop(kStopGraceMs);
}

// Joins the parts with " · ". For
// {"algorithm":"ppo","environments":8,"subprocesses":true,"seed":3,"threads":2} the text is "PPO ·
// 8 environments in separate processes · seed 3 · 2 threads". Missing keys give an empty
// algorithm, "0 environments" and "random seed".
QString TrainingWindow::settingsText(const QJsonObject &settings, qint64 resumedStep)
{
    QStringList parts;
    const QString algorithm = settings.value(QStringLiteral("algorithm")).toString();
    parts << (algorithm == QLatin1String("custom") ? QStringLiteral("Training file")
                                                   : algorithm.toUpper());
    const int environments = settings.value(QStringLiteral("environments")).toInt();
    parts << (environments == 1 ? QStringLiteral("1 environment")
                                : QStringLiteral("%1 environments").arg(environments));
    if (settings.value(QStringLiteral("subprocesses")).toBool())
        parts.last() += QStringLiteral(" in separate processes");
    const QJsonValue seed = settings.value(QStringLiteral("seed"));
    // JSON numbers are doubles; a null or missing seed reads as random.
    parts << (seed.isDouble() ? QStringLiteral("seed %1").arg(seed.toInteger())
                              : QStringLiteral("random seed"));
    const int threads = settings.value(QStringLiteral("threads")).toInt();
    // A thread count at or below zero gets the default-threads text.
    parts << (threads <= 0   ? QStringLiteral("torch's threads")
              : threads == 1 ? QStringLiteral("1 thread")
                             : QStringLiteral("%1 threads").arg(threads));
    // A resumed step wins over a resumedFrom path, and of that path only the file name is shown.
    if (resumedStep > 0)
        parts << QStringLiteral("continued from step %1").arg(QLocale().toString(resumedStep));
    else if (const QString from = settings.value(QStringLiteral("resumedFrom")).toString();
             !from.isEmpty())
        parts << QStringLiteral("continued from %1").arg(QFileInfo(from).fileName());
    return parts.join(QStringLiteral(" · "));
}

void TrainingWindow::showSettings()
{
    if (!m_run || m_run->settings().isEmpty())
        return;
    // Remembered so that recordsRead can tell when a later resumed step needs the line redone.
    m_shownResumedStep = m_run->resumedStep();
    m_settings->setText(settingsText(m_run->settings(), m_shownResumedStep));
    m_settings->show();
}

// The first evaluation brings out the chart; each one replaces the text, e.g. "Evaluation at step
// 20,000: return 3.50 ± 0.25 over 1 episode".
void TrainingWindow::evaluated(const Evaluation &evaluation)
{
    m_evaluationChart->addEvaluation(evaluation);
    m_evaluationChart->show();
    m_evaluationText->setText(
        QStringLiteral("Evaluation at step %1: return %2 ± %3 over %4 episode%5")
            .arg(QLocale().toString(evaluation.step), QString::number(evaluation.mean, 'f', 2),
                 QString::number(evaluation.spread, 'f', 2))
            .arg(evaluation.episodes)
            .arg(evaluation.episodes == 1 ? QString() : QStringLiteral("s")));
    m_evaluationText->show();
}

// The base says playing or training. Without a run or a scene name it stands alone; otherwise the
// scene and run names follow it.
QString TrainingWindow::titleFor(const Trainer *run)
{
    const QString base = run && run->isPlayer() ? QStringLiteral("Qorv - Playing")
                                                : QStringLiteral("Qorv - Training");
    if (!run || run->sceneName().isEmpty())
        return base;
    return QStringLiteral("%1 %2 - %3").arg(base, run->sceneName(), run->runName());
}

// "Training stopped" with a saved model becomes "Training stopped; model saved"; with none it
// stays as it is.
QString TrainingWindow::endingText(const QString &endText, const QString &savedModel)
{
    return savedModel.isEmpty() ? endText : endText + QStringLiteral("; model saved");
}

// Empty for no run, a saved run or a run without data. A player counts steps and played episodes;
// a training run is summed up by TrainingProgress from its records, environment count, target
// steps and elapsed time.
QString TrainingWindow::progressText() const
{
    if (!m_run || m_run->isReplay() || !m_run->hasData())
        return QString();
    if (m_run->isPlayer()) {
        const int episodes = int(m_run->played().size());
        return QStringLiteral("%1 steps · %2 episode%3 played")
            .arg(QLocale().toString(m_run->records().stepCount()))
            .arg(episodes)
            .arg(episodes == 1 ? QString() : QStringLiteral("s"));
    }
    return TrainingProgress::of(m_run->records(), m_run->environments(), m_run->options().steps,
                                m_run->elapsedMs())
        .summary();
}

// The first line says how the run stands, then the progress and any corruption message follow on
// lines of their own.
QString TrainingWindow::statusText() const
{
    QStringList parts;
    if (m_endText.isEmpty())
        parts << (m_run && m_run->isPlayer() ? QStringLiteral("Playing...")
                                             : QStringLiteral("Training..."));
    else if (m_run && m_run->isPlayer() && !m_run->isReplay())
        parts << QString(m_endText).replace(QLatin1String("Training"), QLatin1String("Playing"));
    else if (m_run && !m_run->isReplay())
        parts << endingText(m_endText, m_run->savedModel());
    else
        parts << m_endText;
    if (const QString progress = progressText(); !progress.isEmpty())
        parts << progress;
    if (!m_corruptText.isEmpty())
        parts << m_corruptText;
    return parts.join(QLatin1Char('\n'));
}

void TrainingWindow::recordsRead()
{
    if (!m_run)
        return;
    // With no steps yet this is -1, which most methods treat as having nothing to show.
    m_lastStep = m_run->records().stepCount() - 1;
    m_controls->setNewest(int(m_lastStep));
    m_toolbar->setEpisodeCount(m_run->records().episodeCount());
    // The records of a played episode may come after the line that ended it.
    if (!m_run->played().isEmpty())
        showPlayed();
    // One update of the controls per read, however many records it brought.
    if (m_timer->isActive())
        syncRange();
    // The step a resumed run continued from is told on standard error, which may be read after
    // the first records.
    if (m_run->resumedStep() != m_shownResumedStep)
        showSettings();
}

// The slider starts at the first step the reader still keeps, not at 0.
void TrainingWindow::syncRange()
{
    if (!m_run || m_lastStep < 0)
        return;
    m_controls->setMinimum(int(m_run->records().firstKeptStep()));
    m_controls->setMaximum(int(m_lastStep));
}

void TrainingWindow::runEnded(const QString &text)
{
    m_endText = text;
    // A saved run learns of its model as it ends.
    offerModel();
    m_progressTimer->stop();
    const QString tail = m_run ? m_run->errorTail() : QString();
    // A finish is news enough; a stop or a crash shows what the program said last.
    QString shown = statusText();
    if (m_run && !m_run->isReplay() && m_run->outcome() != RunOutcome::Finished && !tail.isEmpty())
        shown += QLatin1Char('\n') + tail;
    m_status->setText(shown);
}

// Seeks to the start of the episode holding the last step, but not before the first kept step.
// With the last step 250 in an episode starting at 200 and step 220 the first kept, it seeks 220.
void TrainingWindow::jumpToLatest()
{
    if (!m_run || m_lastStep < 0)
        return;
    const TrainingRecordReader &records = m_run->records();
    const qsizetype first = std::max(records.episode(records.episodeOfStep(m_lastStep)).firstStep,
                                     records.firstKeptStep());
    m_controls->setFollowing(true);
    // The range is brought up to date before the value is set, so the value lies within it.
    syncRange();
    seek(first);
    m_controls->setValue(int(first));
}

// Does nothing when the script does not name other rewards.
void TrainingWindow::showDefaultReward(bool shown)
{
    if (m_defaultReward < 0)
        return;
    m_rewardGraph->setSeriesShown(m_defaultReward, shown);
    m_cumulativeGraph->setSeriesShown(m_defaultReward, shown);
    // Recorded so revealDefaultReward shows the series only once.
    m_defaultShown = shown;
}

// Callers check that m_defaultReward is not negative before indexing with it. The first nonzero
// default reward brings the series out, and it stays shown.
void TrainingWindow::revealDefaultReward(const float *rewards)
{
    if (!m_defaultShown && rewards[m_defaultReward] != 0.0f)
        showDefaultReward(true);
}

// Converts the toolbar speed and the step duration into a whole number of steps for this tick.
void TrainingWindow::tick()
{
    if (!m_run)
        return;
    // Steps due by the run's time step at the chosen speed; as fast as it goes shows every step
    // that came, up to a bound per tick that keeps the window responsive.
    const double speed = m_toolbar->speed();
    int due = 0;
    if (speed <= 0) {
        // At speed 0 or below it catches up: with step 10 shown and 3010 the last, 1000 steps go
        // this tick and the rest on the next.
        due = int(std::clamp<qsizetype>(m_lastStep - m_currentStep, 1, kMostStepsPerTick));
    } else {
        // At speed 2 with both interval and step at 16 ms this adds 2 a tick; at speed 0.5 it adds
        // 0.5, so a step shows every second tick.
        m_stepCredit += speed * kInterval / m_stepMs;
        due = int(std::min<double>(m_stepCredit, kMostStepsPerTick));
        // The fraction left over, e.g. 0.7 of a credit of 2.7, carries to the next tick.
        m_stepCredit -= due;
    }
    for (int k = 0; k < due; ++k) {
        // Stops as soon as there is no step to show, leaving the rest for later ticks.
        if (!advance())
            break;
    }
}

bool TrainingWindow::advance()
{
    const TrainingRecordReader &records = m_run->records();
    // Episodes without any steps yet still get their start built, so the stage is not empty.
    if (m_currentEpisode < 0 && records.episodeCount() > 0 && records.stepCount() == 0)
        buildEpisode(0);
    // From -1 this is 0; if earlier steps were dropped it skips ahead to the first kept one.
    const qsizetype next = std::max(m_currentStep + 1, records.firstKeptStep());
    // Following, an episode plays to its end and then the newest one starts: the replay stays
    // at most one episode behind, however fast the training runs.
    if (m_controls->isFollowing() && m_lastStep >= 0) {
        const int newest = records.episodeOfStep(m_lastStep);
        const bool episodeOver =
            next > m_lastStep || records.episodeOfStep(next) != m_currentEpisode;
        // Showing episode 4 with 7 the newest, once the next step falls in episode 5 the replay
        // jumps to 7 and skips 5 and 6.
        if (newest != m_currentEpisode && (m_currentEpisode < 0 || episodeOver)) {
            jumpToLatest();
            // Counts as a shown step so tick goes on into the new episode.
            return true;
        }
    }
    // False when the next step has not come yet or the reader cannot give its record.
    if (next > m_lastStep || !records.step(next))
        return false;
    showStep(next, true);
    m_controls->setValue(int(next));
    return true;
}

// Steps the reader cannot return are ignored. The stage is rebuilt when n lies in another episode,
// and both graphs are filled anew, unlike the point-by-point growth of forward play.
void TrainingWindow::seek(qsizetype n)
{
    if (!m_run || m_lastStep < 0)
        return;
    const TrainingRecordReader &records = m_run->records();
    if (!records.step(n))
        return;
    const int e = records.episodeOfStep(n);
    if (e != m_currentEpisode)
        buildEpisode(e);
    // The graphs show the window of steps that ends at n.
    const int rewardCount = records.rewardCount();
    // The rewards are the last values of each step record: with a step length of 12 and 3 rewards
    // they sit at 9, 10 and 11.
    const int offset = records.stepLength() - rewardCount;
    QList<QList<QPointF>> rewards(rewardCount);
    QList<QList<QPointF>> sums(rewardCount);
    // At most kPointLimit steps, never before the first kept step.
    for (qsizetype k = std::max(records.firstKeptStep(), n - GraphWidget::kPointLimit + 1); k <= n;
         ++k) {
        const float *values = records.step(k);
        const float *cumulative = records.cumulative(k);
        for (int i = 0; i < rewardCount; ++i) {
            rewards[i].append(QPointF(double(k), values[offset + i]));
            sums[i].append(QPointF(double(k), cumulative[i]));
        }
        // Every step in the window is checked, so a seek can bring out the default series too.
        if (m_defaultReward >= 0)
            revealDefaultReward(values + offset);
    }
    m_rewardGraph->setPoints(rewards);
    m_cumulativeGraph->setPoints(sums);
    // No points are added here, since the graphs were just filled up to n.
    showStep(n, false);
}

void TrainingWindow::buildEpisode(int e)
{
    m_stage->buildEpisode(m_run->records(), e);
    // The episode is taken from the stage rather than from e.
    m_currentEpisode = m_stage->episode();
    // The drawn values show only when the reader has a start record for the episode.
    if (const float *start = m_run->records().startRecord(e))
        m_drawn->showEpisode(m_run->layout(), e, start);
}

void TrainingWindow::showStep(qsizetype n, bool addPoints)
{
    // When the stage cannot show n, the current step, episode and graphs stay as they were.
    if (!m_stage->showStep(m_run->records(), n))
        return;
    m_currentEpisode = m_stage->episode();
    m_currentStep = n;
    m_toolbar->showEpisode(m_currentEpisode);
    // Only forward play adds points; seek fills the graphs itself.
    if (addPoints)
        addGraphPoints(n);
}

// Appends step n's rewards and running sums as one point per reward in each graph.
void TrainingWindow::addGraphPoints(qsizetype n)
{
    const TrainingRecordReader &records = m_run->records();
    const float *values = records.step(n);
    const float *sums = records.cumulative(n);
    const int offset = records.stepLength() - records.rewardCount();
    if (m_defaultReward >= 0)
        revealDefaultReward(values + offset);
    for (int i = 0; i < records.rewardCount(); ++i) {
        m_rewardGraph->addPoint(i, int(n), values[offset + i]);
        m_cumulativeGraph->addPoint(i, int(n), sums[i]);
    }
}

void TrainingWindow::showEpisode(int e)
{
    // Episodes before the first kept one or past the last are ignored, as are empty ones and ones
    // whose first step cannot be read.
    if (!m_run || e < m_run->records().firstKeptEpisode() || e >= m_run->records().episodeCount())
        return;
    const TrainingRecordReader::Episode episode = m_run->records().episode(e);
    if (episode.length == 0 || !m_run->records().step(episode.firstStep))
        return;
    m_controls->setFollowing(false);
    syncRange();
    seek(episode.firstStep);
    m_controls->setValue(int(episode.firstStep));
}

// A PLAYING marker may bring the player's time step and an EPISODE marker a finished episode;
// other names are ignored.
void TrainingWindow::markerRead(const QByteArray &name, const QJsonObject &payload)
{
    Q_UNUSED(payload);
    if (name == "PLAYING")
        followPlayTimeStep();
    else if (name == "EPISODE")
        showPlayed();
}

void TrainingWindow::followPlayTimeStep()
{
    // A player's steps replay in real time by its scene's time step.
    if (m_run && m_run->playTimeStep() > 0)
        m_stepMs = 1000.0 * m_run->playTimeStep();
}

// Shares the evaluation label, since a player has no evaluations of its own.
void TrainingWindow::showPlayed()
{
    if (!m_run)
        return;
    // Shown as far as the records came; the next read brings the rest.
    const PlaySummary summary =
        PlaySummary::of(m_run->records(), m_run->layout().rewardNames, m_run->played());
    m_evaluationText->setText(QStringLiteral("Played: ") + summary.text());
    m_evaluationText->show();
}

// Players get no button. A live run with a run folder gets Watch; otherwise a saved model gets
// Play Model, and with neither the toolbar stays as it was.
void TrainingWindow::offerModel()
{
    if (!m_run || m_run->isPlayer())
        return;
    if (!m_run->isReplay() && !m_run->options().runFolder.isEmpty())
        m_toolbar->setModelButton(QStringLiteral("Watch"),
                                  QStringLiteral("Play the newest checkpoint or the final model "
                                                 "beside the training"));
    else if (!m_run->savedModel().isEmpty())
        m_toolbar->setModelButton(QStringLiteral("Play Model"),
                                  QStringLiteral("Play %1").arg(m_run->savedModel()));
}

void TrainingWindow::resume()
{
    m_paused = false;
    m_timer->start();
    m_controls->setPlaying(true);
    // recordsRead does not update the range while the timer is stopped, so resuming catches up.
    syncRange();
}

void TrainingWindow::pause()
{
    m_paused = true;
    m_timer->stop();
    m_controls->setPlaying(false);
}

void TrainingWindow::closeEvent(QCloseEvent *event)
{
    // A built-in algorithm saves the model it reached when asked to stop; that takes longer
    // than the run's own grace time allows on a busy machine.
    if (m_run && m_run->isRunning()) {
        if (!m_run->options().modelPath.isEmpty()) {
            m_status->setText(QStringLiteral("Stopping the training and saving the model..."));
            // Paints the message at once rather than at the next pass of the event loop.
            m_status->repaint();
        }
        // A run that is no longer running is not stopped again.
        stopRun(m_run);
    }
    QMainWindow::closeEvent(event);
}

void TrainingWindow::keyPressEvent(QKeyEvent *event)
{
    // Before any data there is nothing to step through.
    if (m_run && m_lastStep >= 0) {
        // Left stops here; Right stops at the last step.
        const qsizetype first = m_run->records().firstKeptStep();
        switch (event->key()) {
        case Qt::Key_Space:
            // Space toggles playback.
            if (m_paused)
                resume();
            else
                pause();
            break;
        case Qt::Key_End:
            jumpToLatest();
            break;
        case Qt::Key_Left:
            m_controls->setFollowing(false);
            // Before any step was shown there is no step to move from.
            if (m_currentStep >= 0) {
                const qsizetype n = std::max(first, m_currentStep - 1);
                seek(n);
                m_controls->setValue(int(n));
            }
            break;
        case Qt::Key_Right:
            m_controls->setFollowing(false);
            if (m_currentStep >= 0) {
                const qsizetype n = std::min(m_lastStep, m_currentStep + 1);
                seek(n);
                m_controls->setValue(int(n));
            }
            break;
        default:
            break;
        }
    }
    // The event goes on to the base class whatever key it was.
    QMainWindow::keyPressEvent(event);
}
