from stable_baselines3 import PPO

def train(env):
    # The built-in learning loop and the run's settings come from the program this code is part
    # of; the hyperparameters arrive as data.
    from __main__ import _QORV_RUN, _qorv_learn, _qorv_model_arguments, _qorv_normalised
    env = _qorv_normalised(env)
    arguments, policy_kwargs = _qorv_model_arguments()
    model = PPO(
        policy = "MlpPolicy",
        env = env,
        policy_kwargs = policy_kwargs,
        clip_range_vf = None,
        normalize_advantage = True,
        use_sde = False,
        sde_sample_freq = -1,
        seed = _QORV_RUN["seed"],
        tensorboard_log = _QORV_RUN["tensorboard"],
        device = "cpu",
        **arguments
    )
    _qorv_learn(model)
