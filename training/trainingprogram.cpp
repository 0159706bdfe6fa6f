#include "training/trainingprogram.h"

namespace trainingprogram {

QString builtInCode(const QString &key)
{
    if (key == QLatin1String("ppo"))
        return QStringLiteral(R"(
from stable_baselines3 import PPO

def train(env):
    model = PPO(
        policy = "MlpPolicy",
        env = env,
        learning_rate = 0.0003,
        n_steps = 2048,
        batch_size = 64,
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
        sde_sample_freq = -1
    )
    model.learn(
        total_timesteps = 100000
    )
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
    )
    model.learn(
        total_timesteps = 100000
    )
)");
    return QString();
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
