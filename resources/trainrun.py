# How a built-in algorithm learns: the step budget, a monitored run's evaluations, checkpoints
# and TensorBoard logs, resuming, and stopping on a signal with the model saved. This fragment
# follows trainenvs.py in the program Qorv composes; the environment class and the markers it
# imports from __main__ when called.
import json as _qorv_json
import os as _qorv_os
import signal as _qorv_signal

import gymnasium as _qorv_gym
import numpy as _qorv_np
from stable_baselines3.common.callbacks import BaseCallback as _QorvBaseCallback
from stable_baselines3.common.callbacks import CheckpointCallback as _QorvCheckpointCallback
from stable_baselines3.common.callbacks import EvalCallback as _QorvEvalCallback
from stable_baselines3.common.monitor import Monitor as _QorvMonitor
from stable_baselines3.common.vec_env import DummyVecEnv as _QorvDummyVecEnv

# What the built-in algorithm is asked to do, one JSON object: "algorithm", "steps", "seed",
# "model_path", "run_folder", "evaluation_interval", "evaluation_episodes",
# "checkpoint_interval", "resume" (null or empty values: none), and the model's own "rollout",
# "batch" and "tensorboard".
_QORV_RUN = _qorv_json.loads('<SETTINGS>')
# An evaluation episode that never ends would stop the training: it is cut after this many steps.
_QORV_EVALUATION_STEP_LIMIT = 10000


class _QorvEvaluationReport(_QorvBaseCallback):
    """Tells the editor each evaluation's mean and spread of the return."""

    def _on_step(self):
        from __main__ import _qorv_marker
        returns = self.parent.evaluations_results[-1]
        _qorv_marker("EVALUATION", {
            "step": int(self.num_timesteps),
            "mean": float(_qorv_np.mean(returns)),
            "std": float(_qorv_np.std(returns)),
            "episodes": len(returns),
        })
        return True


def _qorv_callbacks(model):
    run = _QORV_RUN
    folder = run["run_folder"]
    callbacks = []
    every = lambda steps: max(1, steps // model.get_env().num_envs)
    if folder and run["evaluation_interval"] > 0:
        from __main__ import DummyFlatEnv
        evaluation_env = _QorvDummyVecEnv([lambda: _QorvMonitor(_qorv_gym.wrappers.TimeLimit(
            DummyFlatEnv(render_mode=None), _QORV_EVALUATION_STEP_LIMIT))])
        callbacks.append(_QorvEvalCallback(
            evaluation_env, n_eval_episodes=run["evaluation_episodes"],
            eval_freq=every(run["evaluation_interval"]),
            log_path=folder,
            best_model_save_path=None, deterministic=True, verbose=0,
            callback_after_eval=_QorvEvaluationReport()))
    if folder and run["checkpoint_interval"] > 0:
        callbacks.append(_QorvCheckpointCallback(
            save_freq=every(run["checkpoint_interval"]),
            save_path=_qorv_os.path.join(folder, "checkpoints"), name_prefix="model"))
    return callbacks


def _qorv_learn(model):
    """Learns for the budget; with a model path, a signal ends the learning early and the model
    reached so far is saved all the same."""
    run = _QORV_RUN
    resume = run["resume"]
    if resume:
        from __main__ import _qorv_marker
        model = type(model).load(resume, env=model.get_env(), device="cpu",
                                 tensorboard_log=model.tensorboard_log)
        if run["seed"] is not None:
            model.set_random_seed(run["seed"])
        _qorv_marker("RESUMED", {"path": resume, "step": int(model.num_timesteps)})
    learn = dict(total_timesteps=run["steps"], callback=_qorv_callbacks(model),
                 reset_num_timesteps=not resume, tb_log_name=run["algorithm"].upper())
    if not run["model_path"]:
        model.learn(**learn)
        return model

    def stop(signum, frame):
        raise KeyboardInterrupt

    from __main__ import _qorv_marker
    _qorv_signal.signal(_qorv_signal.SIGTERM, stop)
    _qorv_signal.signal(_qorv_signal.SIGINT, stop)
    try:
        model.learn(**learn)
    except KeyboardInterrupt:
        _qorv_marker("STOPPED", {"step": int(model.num_timesteps)})
        _qorv_signal.signal(_qorv_signal.SIGTERM, _qorv_signal.SIG_IGN)
        _qorv_signal.signal(_qorv_signal.SIGINT, _qorv_signal.SIG_IGN)
    model.save(run["model_path"])
    _qorv_marker("SAVED", {"path": run["model_path"], "step": int(model.num_timesteps)})
    return model
