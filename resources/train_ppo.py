from stable_baselines3 import PPO

def train(env):
    # The built-in learning loop and its settings come from the program this code is part of.
    from __main__ import _QORV_RUN, _qorv_learn
    model = PPO(
        policy = "MlpPolicy",
        env = env,
        learning_rate = 0.0003,
        n_steps = _QORV_RUN["rollout"],
        batch_size = _QORV_RUN["batch"],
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
        seed = _QORV_RUN["seed"],
        tensorboard_log = _QORV_RUN["tensorboard"],
        device = "cpu"
    )
    _qorv_learn(model)
