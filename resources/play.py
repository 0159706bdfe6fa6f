# Plays a saved stable-baselines3 model (PPO or SAC) or an RLlib PPO checkpoint folder on the
# scene's environment. This fragment follows the environment module and the RLlib loader
# (rllibpolicy.py) in the program Qorv composes, so the first environment that
# resets sends its records to the editor as a training run's environment 0 does. The episodes
# run as stable-baselines3's evaluate_policy runs them: one vectorised environment seeded once,
# resetting by itself between episodes, so that the returns of both are the same.
import json as _qorv_json
import sys as _qorv_sys

# What to play, one JSON object: "model", "episodes", "deterministic", "seed" (null: none).
_QORV_PLAY = _qorv_json.loads('<SETTINGS>')


def _qorv_marker(name, payload=None):
    """Tells the editor something on standard error, one line: <<NAME>> and a JSON object."""
    _qorv_sys.stderr.flush()
    _qorv_sys.stderr.write("<<%s>>%s\n" % (name, _qorv_json.dumps(payload or {}, allow_nan=False)))
    _qorv_sys.stderr.flush()


def _qorv_shape(space):
    return list(getattr(space, "shape", None) or ())


def _qorv_statistics(model_path, env):
    """The environment seen through the normalisation statistics saved beside the model
    (X.vecnormalize.pkl for X.zip), frozen and with the rewards left as they are; the bare
    environment and None without them."""
    import os
    from stable_baselines3.common.vec_env import VecNormalize
    base = model_path[:-4] if model_path.endswith(".zip") else model_path
    path = base + ".vecnormalize.pkl"
    if not os.path.isfile(path):
        return env, None
    env = VecNormalize.load(path, env)
    env.training = False
    env.norm_reward = False
    return env, path


def _qorv_play():
    from stable_baselines3.common.utils import set_random_seed
    from stable_baselines3.common.vec_env import DummyVecEnv
    from __main__ import DummyFlatEnv
    settings = _QORV_PLAY
    env = DummyVecEnv([lambda: DummyFlatEnv(render_mode=None)])
    if _qorv_is_rllib_checkpoint(settings["model"]):
        try:
            model = _qorv_load_rllib(settings["model"], env.action_space)
        except _QorvCheckpointError as error:
            raise SystemExit(str(error))
        act = model.act
    else:
        try:
            algorithm = _qorv_sb3_algorithm_of(settings["model"], "play")
        except _QorvCheckpointError as error:
            raise SystemExit(str(error))
        model = algorithm.load(settings["model"], device="cpu")

        def act(observations, deterministic):
            return model.predict(observations, deterministic=deterministic)[0]
    fits = {
        "model_observation": _qorv_shape(model.observation_space),
        "scene_observation": _qorv_shape(env.observation_space),
        "model_action": _qorv_shape(model.action_space),
        "scene_action": _qorv_shape(env.action_space),
    }
    if (fits["model_observation"] != fits["scene_observation"]
            or fits["model_action"] != fits["scene_action"]):
        _qorv_marker("MISFIT", fits)
        raise SystemExit(3)
    time_step = float(env.envs[0].unwrapped.time_step)
    env, statistics = _qorv_statistics(settings["model"], env)
    seed = settings["seed"]
    if seed is not None:
        set_random_seed(seed)
        env.seed(seed)
    _qorv_marker("PLAYING", dict(fits, time_step=time_step, statistics=statistics))
    observation = env.reset()
    episode_return, length = 0.0, 0
    done_episodes = 0
    while done_episodes < settings["episodes"]:
        observation, reward, done, infos = env.step(act(observation, settings["deterministic"]))
        episode_return += float(reward[0])
        length += 1
        if done[0]:
            # The components of the return are in the records; the return itself is summed here
            # as evaluate_policy sums it.
            _qorv_marker("EPISODE", {"episode": done_episodes, "return": episode_return,
                                     "length": length})
            done_episodes += 1
            episode_return, length = 0.0, 0
    env.close()
