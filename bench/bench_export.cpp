// Times the training export of the benchmark scene with an attached script, end to end on a real
// interpreter (scene description, both script analyses, the rewrite and the final fill), for a
// script of about 5 KB and one of about 200 KB; then the rewrite alone for 5,000 edits.
//
// Usage: bench_export [PYTHON]   (PYTHON defaults to the analysis interpreter beside the program)

#include "bench/benchscene.h"
#include "export/callreply.h"
#include "export/exporter.h"
#include "export/scriptrewriter.h"
#include "export/scripttext.h"
#include "python/analysisinterpreter.h"
#include "python/pythonrunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// A script of the usual kind: rewards, contact tests, a termination and extra spaces, with
// filler methods until it reaches the size, and `calls` further reward lines in step.
QByteArray makeScript(qsizetype size, int calls)
{
    // The fixed head already declares one observation space and one action space and calls reward,
    // collided, terminate and truncate, so even with calls at 0 the script holds each of these
    // kinds of call.
    QByteArray s =
        "import math\n\n\nclass BenchEnv(BaseEnv):\n"
        "    def init(self):\n"
        "        add_observation_space([-10, -10], [10, 10])\n"
        "        add_action_space(low=[-1], high=[1])\n\n"
        "    def step(self, action, step_num):\n"
        "        reward(1, 'alive')\n"
        "        for cart in (self.cart_1, self.cart_2, self.cart_3):\n"
        "            reward(-0.01 * abs(cart.linearVelocity.x), 'effort')\n"
        "        if collided(self.ball, self.ground):\n"
        "            reward(-1, 'ball_down')\n"
        "        if collided(self.upper_1, self.ground) or collided(self.upper_2, self.ground):\n"
        "            terminate()\n"
        "        if step_num >= 500:\n"
        "            truncate()\n";
    // The extra lines are indented to stay inside step, ahead of get_observation appended next;
    // the index makes each line differ, e.g. calls 2 adds sin(step_num + 0) and sin(step_num + 1).
    for (int i = 0; i < calls; ++i)
        s += "        reward(0.001 * math.sin(step_num + " + QByteArray::number(i) + "), 'part')\n";
    s += "\n    def get_observation(self, out):\n"
         "        out[0] = self.ball.position.x\n"
         "        out[1] = self.ball.position.y\n";
    // Filler is added one whole helper at a time while the script is still shorter than size, so
    // the result can pass size by less than one helper; with size 0, as in the rewrite run below,
    // no helper is added.
    for (int i = 0; s.size() < size; ++i) {
        s += "\n    def helper_" + QByteArray::number(i)
             + "(self, value):\n"
               "        # Scales a value the way the reward shaping above expects it.\n"
               "        total = 0.0\n"
               "        for k in range(3):\n"
               "            total += math.cos(value * k) / (k + 1)\n"
               "        return total\n";
    }
    return s;
}

// Milliseconds of the timed rounds; both stay 0 when an export failed, which main checks through
// median.
struct Figures
{
    double median = 0;
    double best = 0;
};

// Runs rounds + 1 exports and drops the first, so with rounds 10 the figures come from 10 timed
// exports.
Figures exportTimes(Scene &scene, const QString &interpreter, int rounds)
{
    Exporter exporter;
    exporter.setAnalysisInterpreter(interpreter);
    QList<double> times;
    for (int i = 0; i <= rounds; ++i) {
        QEventLoop loop;
        bool ok = false;
        // Both connections use this round's loop as context and are removed after the round, so
        // only this round's export quits this loop.
        auto a = QObject::connect(&exporter, &Exporter::exported, &loop, [&] {
            ok = true;
            loop.quit();
        });
        auto b = QObject::connect(&exporter, &Exporter::failed, &loop, [&](const QString &msg) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(msg));
            loop.quit();
        });
        // The clock runs until one of the two signals quits the loop, so the time covers
        // everything up to the reported end of the export, not only the call that begins it.
        QElapsedTimer clock;
        clock.start();
        exporter.exportForTraining(&scene);
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        QObject::disconnect(a);
        QObject::disconnect(b);
        // A failure ends the measurement at once with zeroed figures.
        if (!ok)
            return {};
        if (i > 0) // the first round warms the caches
            times.append(ms);
    }
    // After sorting, index size / 2 is the median (with 10 times, the upper of the middle two) and
    // the first element is the best.
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first()};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // By default the interpreter the program itself would use: the one linked beside its
    // executable in the build folder.
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../python/python3");
    // The interpreter comes from the first argument, else the executable beside the build's
    // program, else analysisinterpreter::path().
    const QString python = argc > 1                           ? QString::fromLocal8Bit(argv[1])
                           : QFileInfo(beside).isExecutable() ? QFileInfo(beside).absoluteFilePath()
                                                              : analysisinterpreter::path();
    std::printf("analysis interpreter: %s\n", qPrintable(python));

    QTemporaryDir dir;
    Scene scene;
    benchscene::buildScene(scene);
    const struct
    {
        const char *name;
        qsizetype size;
        int calls;
        double targetMs;
    } cases[] = {{"5 KB script", 5 * 1024, 0, 250}, {"200 KB script", 200 * 1024, 2000, 2000}};
    for (const auto &c : cases) {
        const QByteArray script = makeScript(c.size, c.calls);
        // The case name with spaces replaced names the file, e.g. "5_KB_script" in the temporary
        // folder.
        const QString path =
            dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        writeFile(path, script);
        scene.setScriptPath(path);
        const Figures f = exportTimes(scene, python, 10);
        if (f.median == 0)
            return 1;
        std::printf("export for training, %s (%lld bytes): median %.1f ms, best %.1f ms (target < "
                    "%.0f ms)\n",
                    c.name, qlonglong(script.size()), f.median, f.best, c.targetMs);
    }

    // The rewrite alone: 2,500 named rewards make 5,000 edits.
    const QByteArray script = makeScript(0, 2500);
    QString text;
    QString error;
    // The decoded text is what the rewrite edits and what ScriptText wraps; the analysis reply
    // below is read against it.
    ScriptText::decode(script, &text, &error);
    const ScriptText scriptText(text);
    PythonRunner runner;
    QEventLoop loop;
    QByteArray reply;
    QObject::connect(&runner, &PythonRunner::finished, &loop, [&](const QByteArray &out) {
        reply = out;
        loop.quit();
    });
    QObject::connect(&runner, &PythonRunner::failed, &loop, [&] { loop.quit(); });
    // The analysis program comes from the application's resources and runs through -c, with the
    // script handed to the job; the interpreter is then set to the one chosen above.
    QFile program(QStringLiteral(":/parser_call.py"));
    program.open(QIODevice::ReadOnly);
    PythonJob job = analysisinterpreter::job(
        {QStringLiteral("-c"), QString::fromUtf8(program.readAll())}, script);
    job.interpreter = python;
    runner.start(job);
    loop.exec();
    CallReply calls;
    // If the runner failed, reply stays empty and this read reports the error.
    if (!calls.read(reply, scriptText)) {
        std::fprintf(stderr, "call analysis failed: %s\n", qPrintable(calls.error()));
        return 1;
    }
    QList<double> readTimes;
    QList<double> rewriteTimes;
    qsizetype edits = 0;
    // 21 rounds give a median at sorted index 10.
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer clock;
        clock.start();
        CallReply again;
        // Each round reads the reply anew and times that apart from the rewrite, so both steps are
        // measured from the same starting state.
        again.read(reply, scriptText);
        readTimes.append(clock.nsecsElapsed() / 1e6);
        clock.restart();
        ScriptRewriter rewriter;
        rewriter.rewrite(text, again.calls(), ScriptRewriter::generatedPrefix(again.longest(), {}));
        rewriteTimes.append(clock.nsecsElapsed() / 1e6);
        // Reset each round so the printed count is one round's: a reward call counts as two edits
        // and any other call as one, so the 2,500 extra rewards alone make 5,000.
        edits = 0;
        for (const SpecialCall &call : again.calls())
            edits += call.name == QLatin1String("reward") ? 2 : 1;
    }
    std::sort(readTimes.begin(), readTimes.end());
    std::sort(rewriteTimes.begin(), rewriteTimes.end());
    std::printf("reading the reply of %lld calls (%lld bytes): median %.2f ms\n",
                qlonglong(calls.calls().size()), qlonglong(reply.size()), readTimes.at(10));
    std::printf("rewrite alone, %lld edits: median %.2f ms (target < 20 ms)\n", qlonglong(edits),
                rewriteTimes.at(10));
    return 0;
}
