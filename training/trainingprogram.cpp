#include "training/trainingprogram.h"

#include "export/codegen.h"

#include <algorithm>

namespace trainingprogram {

namespace {

QString builtInTemplate(const QString &key)
{
    if (key == QLatin1String("ppo"))
        return QStringLiteral(R"(
from stable_baselines3 import PPO

def train(env):
    model = PPO(
        policy = "MlpPolicy",
        env = env,
        learning_rate = 0.0003,
        n_steps = '<ROLLOUT>',
        batch_size = '<BATCH>',
        n_epochs = 10,
        gamma = 0.99,
        gae_lambda = 0.95,
        clip_range = 0.2,
        clip_range_vf = None,
        normalize_advantage = True,
        ent_coef = 0,
        vf_coef = 0.5,
        max_grad_norm = 0.5,
        use_sde = False,
        sde_sample_freq = -1,
        seed = '<SEED>'
    )
'<LEARN>'
)");
    if (key == QLatin1String("sac"))
        return QStringLiteral(R"(
from stable_baselines3 import SAC

def train(env):
    model = SAC(
        policy = "MlpPolicy",
        env = env,
        learning_rate = 0.0003,
        buffer_size = 1000000,
        learning_starts = 100,
        batch_size = 256,
        tau = 0.005,
        gamma = 0.99,
        train_freq = 1,
        gradient_steps = 1,
        action_noise = None,
        optimize_memory_usage = False,
        n_steps = 1,
        ent_coef = "auto",
        target_update_interval = 1,
        target_entropy = "auto",
        use_sde = False,
        sde_sample_freq = -1,
        use_sde_at_warmup = False,
        seed = '<SEED>'
    )
'<LEARN>'
)");
    return QString();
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
