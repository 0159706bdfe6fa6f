
from stable_baselines3 import SAC

def train(env):
    # The built-in learning loop and its settings come from the program this code is part of.
    from __main__ import _QORV_RUN, _qorv_learn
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
        seed = _QORV_RUN["seed"],
        tensorboard_log = _QORV_RUN["tensorboard"],
        device = "cpu"
    )
    _qorv_learn(model)
