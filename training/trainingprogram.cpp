#include "training/trainingprogram.h"

#include "export/codegen.h"

#include <QFile>

#include <algorithm>

namespace trainingprogram {

namespace {

// The built-in algorithms' training code, with '<ROLLOUT>', '<BATCH>', '<SEED>' and '<LEARN>' to
// fill; empty for an unknown key.
QString builtInTemplate(const QString &key)
{
    if (key != QLatin1String("ppo") && key != QLatin1String("sac"))
        return QString();
    QFile file(QStringLiteral(":/train_%1.py").arg(key));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString builtInCode(const QString &key, const Options &options)
{
    QString code = builtInTemplate(key);
    if (code.isEmpty())
        return code;
    // A budget below one rollout would still collect a whole one: the rollout shrinks to fit.
    const qint64 rollout = std::clamp<qint64>(options.steps, 64, 2048);
    QString learn = QStringLiteral("    model.learn(\n        total_timesteps = %1\n    )\n")
                        .arg(options.steps);
    if (!options.modelPath.isEmpty()) {
        learn = QStringLiteral("    import signal\n"
                               "    def _stop(signum, frame):\n"
                               "        raise KeyboardInterrupt\n"
                               "    signal.signal(signal.SIGTERM, _stop)\n"
                               "    signal.signal(signal.SIGINT, _stop)\n"
                               "    try:\n"
                               "        model.learn(total_timesteps = %1)\n"
                               "    except KeyboardInterrupt:\n"
                               "        sys.stderr.write(\"<<STOPPED>>\\n\")\n"
                               "        sys.stderr.flush()\n"
                               "        signal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                               "        signal.signal(signal.SIGINT, signal.SIG_IGN)\n"
                               "    model.save(%2)\n"
                               "    sys.stderr.write(\"<<SAVED>>\\n\")\n"
                               "    sys.stderr.flush()\n")
                    .arg(options.steps)
                    .arg(pythonString(options.modelPath));
    }
    return applyReplacements(
        code, {
                  {QStringLiteral("'<ROLLOUT>'"), QString::number(rollout)},
                  {QStringLiteral("'<BATCH>'"), QString::number(std::min<qint64>(64, rollout))},
                  {QStringLiteral("'<SEED>'"),
                   options.seed < 0 ? QStringLiteral("None") : QString::number(options.seed)},
                  {QStringLiteral("'<LEARN>'"), learn},
              });
}

QString compose(const QString &module, const QString &trainingCode)
{
    QString wrapper = QStringLiteral(R"(
from stable_baselines3.common.vec_env import SubprocVecEnv, DummyVecEnv
import sys

'<TRAIN>'

sys.stderr.flush()
sys.stderr.write("<<IMPORT>>\n")
sys.stderr.flush()

if __name__ == "__main__":
    train(DummyVecEnv([lambda: DummyFlatEnv(render_mode=None) for _ in range(1)]))
)");
    wrapper.replace(QLatin1String("'<TRAIN>'"), trainingCode);
    return module + QLatin1Char('\n') + wrapper;
}

} // namespace trainingprogram
