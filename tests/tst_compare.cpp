// Saved runs compared: runs grouped by their settings, the curves' mean and spread, smoothing,
// the comparison window, the explorer's entry and "qorv compare" on real runs.

#include "tests/commandrun.h"
#include "training/comparisonchart.h"
#include "training/comparisonwindow.h"
#include "training/runcomparison.h"
#include "workspace/explorer.h"

#include <QAction>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace commandrun;
using runcomparison::ComparedRun;

namespace {

// Runs the built executable with the headless environment in the test's own working folder and
// collects it within five minutes.
Result qorv(const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(headless());
    process.start(QStringLiteral(QORV_EXECUTABLE), arguments);
    return finish(process, 300000);
}

// Every run is a PPO run of the cartpole scene, so only the name, settings and evaluation points
// differ; each (step, mean) pair becomes one evaluation whose other two values, 1.0 and 5, are the
// same for all points.
ComparedRun runOf(const QString &name, const QJsonObject &settings,
                  const QList<std::pair<qint64, double>> &means)
{
    ComparedRun run;
    run.name = name;
    run.sceneName = QStringLiteral("cartpole");
    run.algorithm = QStringLiteral("ppo");
    run.settings = settings;
    for (const auto &[step, mean] : means)
        run.evaluations.append({step, mean, 1.0, 5});
    return run;
}

// QVERIFY inside a void helper returns from the helper only, so a failed open fails the test but
// the caller carries on.
void writeJson(const QString &path, const QJsonObject &object)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(object).toJson());
}

// A copy of a real run file under another name, its folder holding the given evaluations.
QString copyRun(const QString &source, const QString &dir, const QString &name,
                const QJsonArray &evaluations)
{
    // QFile::copy does not overwrite, so an existing destination makes this return an empty path;
    // the folder named after the run gets a summary.json holding the given evaluations.
    const QString path = QDir(dir).filePath(name + QStringLiteral(".envrun"));
    if (!QFile::copy(source, path))
        return {};
    QDir(dir).mkpath(name);
    writeJson(QDir(dir).filePath(name + QStringLiteral("/summary.json")),
              {{QStringLiteral("evaluations"), evaluations}});
    return path;
}

// One evaluation as written to summary.json: its step and mean, with std 1.0 and 2 episodes.
QJsonObject evaluation(qint64 step, double mean)
{
    return {{QStringLiteral("step"), step},
            {QStringLiteral("mean"), mean},
            {QStringLiteral("std"), 1.0},
            {QStringLiteral("episodes"), 2}};
}

} // namespace

class TestCompare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void smoothing();
    void runsOfTheSameSettingsMakeOneCurve();
    void curvesAreNamedByWhatTellsThemApart();
    void windowRedrawsAndSaves();
    void explorerOffersTheSelectedRuns();
    void commandDrawsRealRuns();
    void commandRefusals_data();
    void commandRefusals();

private:
    // Created once for the whole test case; every run, copy and image lives under it.
    QTemporaryDir m_dir;
    // The .envrun paths of the two runs made by initTestCase, seed 1 first, then seed 2.
    QStringList m_runs;
};

void TestCompare::initTestCase()
{
    // Two short real runs of different seeds, each evaluated along the way.
    for (const char *seed : {"1", "2"}) {
        // 1024 steps over 2 environments, evaluated every 256 steps on one episode, with no
        // checkpoints; each seed writes into its own folder under m_dir.
        const Result result = qorv({QStringLiteral("train"),
                                    QStringLiteral(QORV_SOURCE_DIR "/examples/cartpole.envscn"),
                                    QStringLiteral("--algo"),
                                    QStringLiteral("ppo"),
                                    QStringLiteral("--steps"),
                                    QStringLiteral("1024"),
                                    QStringLiteral("--envs"),
                                    QStringLiteral("2"),
                                    QStringLiteral("--eval-every"),
                                    QStringLiteral("256"),
                                    QStringLiteral("--eval-episodes"),
                                    QStringLiteral("1"),
                                    QStringLiteral("--checkpoint-every"),
                                    QStringLiteral("0"),
                                    QStringLiteral("--seed"),
                                    QString::fromLatin1(seed),
                                    QStringLiteral("--python"),
                                    QStringLiteral(QORV_VENV_PYTHON),
                                    QStringLiteral("--out"),
                                    m_dir.filePath(QString::fromLatin1(seed))});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        const QDir out(m_dir.filePath(QString::fromLatin1(seed)));
        const QStringList files = out.entryList({QStringLiteral("*.envrun")});
        QCOMPARE(files.size(), 1);
        m_runs.append(out.filePath(files.first()));
    }
}

void TestCompare::smoothing()
{
    // The infinite value at x = 2 checks how non-finite points are handled.
    const QList<QPointF> points = {{0, 10}, {1, 20}, {2, qInf()}, {3, 20}};
    // Weight 0 keeps the values; non-finite ones are left out.
    QCOMPARE(runcomparison::smoothed(points, 0.0), (QList<QPointF>{{0, 10}, {1, 20}, {3, 20}}));
    // Corrected for its start: the first value is kept, not pulled towards zero.
    const QList<QPointF> smooth = runcomparison::smoothed(points, 0.9);
    QCOMPARE(smooth.first(), QPointF(0, 10));
    QVERIFY(smooth.at(1).y() > 10 && smooth.at(1).y() < 20);
    // A constant curve stays itself whatever the weight.
    for (const QPointF &point : runcomparison::smoothed({{0, 5}, {1, 5}, {2, 5}}, 0.99))
        QCOMPARE(point.y(), 5.0);
}

void TestCompare::runsOfTheSameSettingsMakeOneCurve()
{
    // All three runs share these settings, so they belong to the same curve.
    const QJsonObject settings{{QStringLiteral("environments"), 8}};
    // Evaluated at different steps and over different spans: the curve takes every step, and
    // a step only one run reaches has no spread.
    const QList<ComparedRun> runs = {
        runOf(QStringLiteral("a"), settings, {{100, 10}, {200, 30}}),
        runOf(QStringLiteral("b"), settings, {{100, 20}, {150, 30}, {200, 50}, {300, 60}}),
        runOf(QStringLiteral("empty"), settings, {}),
    };
    // Weight 0.0 leaves the means unsmoothed, so the numbers below can be worked by hand; the run
    // with no evaluations is not among the curve's runs.
    const QList<runcomparison::Curve> curves = runcomparison::curves(runs, 0.0);
    QCOMPARE(curves.size(), 1);
    const runcomparison::Curve &curve = curves.first();
    QCOMPARE(curve.runs, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(curve.label, QStringLiteral("cartpole PPO (2 runs)"));
    // The union of both runs' steps; step 300 is reached only by run b.
    const QList<double> steps = {100, 150, 200, 300};
    // At 150, run a reads 20 between its two evaluations.
    const QList<double> means = {15, 25, 40, 60};
    // The spread is the standard deviation across runs, for two values half their difference: 5,
    // 5, 10, and 0 where one run alone reaches the step; the evaluations' own std of 1.0 does not
    // enter.
    const QList<double> spreads = {5, 5, 10, 0};
    QCOMPARE(curve.mean.size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        QCOMPARE(curve.mean.at(i), QPointF(steps.at(i), means.at(i)));
        QCOMPARE(curve.upper.at(i).y(), means.at(i) + spreads.at(i));
        QCOMPARE(curve.lower.at(i).y(), means.at(i) - spreads.at(i));
    }
}

void TestCompare::curvesAreNamedByWhatTellsThemApart()
{
    // slow and fast differ only in learning_rate; the SAC run has slow's settings but another
    // algorithm, giving three curves in input order.
    const QJsonObject slow{{QStringLiteral("environments"), 8},
                           {QStringLiteral("hyperparameters"),
                            QJsonObject{{QStringLiteral("learning_rate"), 0.0003}}}};
    QJsonObject fast = slow;
    fast.insert(QStringLiteral("hyperparameters"),
                QJsonObject{{QStringLiteral("learning_rate"), 0.001}});
    ComparedRun sac = runOf(QStringLiteral("s"), slow, {{100, 1}});
    sac.algorithm = QStringLiteral("sac");
    const QList<runcomparison::Curve> curves =
        runcomparison::curves({runOf(QStringLiteral("a"), slow, {{100, 1}}),
                               runOf(QStringLiteral("b"), fast, {{100, 2}}), sac},
                              0.6);
    // Each label names the scene, the algorithm and the setting that differs, even on the SAC
    // curve where the algorithm already tells it apart.
    QCOMPARE(curves.size(), 3);
    QCOMPARE(curves.at(0).label,
             QStringLiteral("cartpole PPO, hyperparameters.learning_rate=0.0003"));
    QCOMPARE(curves.at(1).label,
             QStringLiteral("cartpole PPO, hyperparameters.learning_rate=0.001"));
    QCOMPARE(curves.at(2).label,
             QStringLiteral("cartpole SAC, hyperparameters.learning_rate=0.0003"));
}

void TestCompare::windowRedrawsAndSaves()
{
    // Three files: r with three evaluations, bare copied with an empty evaluations list, and
    // text.envrun holding only an empty JSON object.
    const QString dir = m_dir.filePath(QStringLiteral("window"));
    QVERIFY(QDir().mkpath(dir));
    const QString run = copyRun(m_runs.first(), dir, QStringLiteral("r"),
                                {evaluation(100, 10), evaluation(200, 30), evaluation(300, 10)});
    const QString bare = copyRun(m_runs.first(), dir, QStringLiteral("bare"), {});
    const QString notARun = QDir(dir).filePath(QStringLiteral("text.envrun"));
    writeJson(notARun, {});

    ComparisonWindow window({run, bare, notARun});
    // The run that reads is drawn; the others are named with why they are not.
    QVERIFY(window.problems().contains(QStringLiteral("bare.envrun has no evaluations")));
    QVERIFY(window.problems().contains(QStringLiteral("text.envrun")));
    // Returns the first line series with a name; series without one are passed over.
    const auto line = [&window] {
        for (QAbstractSeries *series : window.chart()->comparison()->series())
            if (auto *found = qobject_cast<QLineSeries *>(series);
                found && !found->name().isEmpty())
                return found;
        return static_cast<QLineSeries *>(nullptr);
    };
    QVERIFY(line());
    // With no smoothing the third point keeps its raw 10; at 90 the earlier 30 pulls it above 15.
    window.smoothingSlider()->setValue(0);
    QCOMPARE(line()->at(2).y(), 10.0);
    window.smoothingSlider()->setValue(90);
    QVERIFY(line()->at(2).y() > 15.0);

    window.resize(640, 400);
    const QString image = QDir(dir).filePath(QStringLiteral("chart.png"));
    QString error;
    QVERIFY2(window.saveImage(image, &error), qPrintable(error));
    // The saved image has the chart's size after the window is resized.
    QCOMPARE(QImage(image).size(), window.chart()->size());
    // A folder that does not exist fails with a message and leaves nothing.
    QVERIFY(!window.saveImage(QDir(dir).filePath(QStringLiteral("none/chart.png")), &error));
    QVERIFY(!error.isEmpty());
}

void TestCompare::explorerOffersTheSelectedRuns()
{
    const QString dir = m_dir.filePath(QStringLiteral("explore"));
    QVERIFY(QDir().mkpath(dir));
    const QStringList runs = {copyRun(m_runs.first(), dir, QStringLiteral("a"), {}),
                              copyRun(m_runs.first(), dir, QStringLiteral("b"), {})};
    Explorer explorer(QStringLiteral("Explorer"));
    // QFileSystemModel fills in the background, hence QTRY_COMPARE waiting for the four rows:
    // a.envrun, b.envrun and the folders a and b.
    explorer.openFolder(dir);
    // Two runs and their folders.
    QTRY_COMPARE(explorer.model()->rowCount(explorer.model()->index(dir)), 4);
    auto *view = explorer.findChild<QTreeView *>();
    QVERIFY(view);
    const QModelIndex first = explorer.model()->index(runs.first());
    const QModelIndex second = explorer.model()->index(runs.last());
    // Builds the explorer's context menu for index and returns its action whose text starts with
    // "Compare", or nullptr when there is none.
    const auto compareAction = [&explorer](const QModelIndex &index) -> QAction * {
        QMenu *menu = explorer.createMenu(index);
        for (QAction *action : menu->actions())
            if (action->text().startsWith(QStringLiteral("Compare")))
                return action;
        return nullptr;
    };
    // takeFirst removes the oldest emission; its first argument is the list of run paths.
    QSignalSpy requested(&explorer, &Explorer::compareRequested);

    // Everything selected: the runs among it, not their folders.
    view->selectAll();
    // With everything selected, the menu counts only the two run files, not the folders that are
    // also selected.
    QAction *compare = compareAction(second);
    QVERIFY(compare);
    QCOMPARE(compare->text(), QStringLiteral("Compare 2 Runs"));
    compare->trigger();
    QCOMPARE(requested.takeFirst().first().toStringList(), runs);

    // A menu on a run outside the selection is about that run alone.
    view->selectionModel()->select(second,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    compare = compareAction(first);
    QVERIFY(compare);
    QCOMPARE(compare->text(), QStringLiteral("Compare Runs"));
    compare->trigger();
    QCOMPARE(requested.takeFirst().first().toStringList(), QStringList{runs.first()});
    // None on a folder.
    QVERIFY(!compareAction(explorer.model()->index(QDir(dir).filePath(QStringLiteral("a")))));
}

void TestCompare::commandDrawsRealRuns()
{
    // The image size set with --size must be the size of the PNG written.
    const QString out = m_dir.filePath(QStringLiteral("runs.png"));
    const Result result =
        qorv({QStringLiteral("compare"), m_runs.at(0), m_runs.at(1), QStringLiteral("--out"), out,
              QStringLiteral("--size"), QStringLiteral("800x500")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
    // Two seeds of the same settings: one curve.
    QVERIFY2(result.out.contains(QStringLiteral("cartpole PPO (2 runs): ")),
             qPrintable(result.out));
    QCOMPARE(QImage(out).size(), QSize(800, 500));
}

void TestCompare::commandRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Every row that gets an output names no.png, and commandRefusals checks that no row ever
    // creates it.
    const QString png = QStringLiteral("--out=") + m_dir.filePath(QStringLiteral("no.png"));
    const QString run = m_runs.value(0);
    QTest::newRow("no run") << QStringList{png} << 2 << QStringLiteral("at least one run");
    QTest::newRow("no out") << QStringList{run} << 2 << QStringLiteral("--out FILE.png");
    QTest::newRow("not png") << QStringList{run, QStringLiteral("--out=x.jpg")} << 2
                             << QStringLiteral(".png");
    // A smoothing of 1 is refused with exit 2.
    QTest::newRow("smoothing") << QStringList{run, png, QStringLiteral("--smoothing=1")} << 2
                               << QStringLiteral("--smoothing");
    QTest::newRow("size") << QStringList{run, png, QStringLiteral("--size=10x10")} << 2
                          << QStringLiteral("--size");
    // The only row with exit 1: the arguments are valid but the run file does not exist.
    QTest::newRow("missing run") << QStringList{m_dir.filePath(QStringLiteral("gone.envrun")), png}
                                 << 1 << QStringLiteral("gone.envrun");
}

void TestCompare::commandRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Every row is run as the compare command.
    arguments.prepend(QStringLiteral("compare"));
    const Result result = qorv(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no.png"))));
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
