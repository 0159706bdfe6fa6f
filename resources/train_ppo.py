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
        seed = '<SEED>',
        tensorboard_log = '<TENSORBOARD>',
        device = "cpu"
    )
    _qorv_learn(model)
