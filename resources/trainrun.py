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
from stable_baselines3.common.vec_env import VecNormalize as _QorvVecNormalize

# What the built-in algorithm is asked to do, one JSON object: "algorithm", "steps", "seed",
# "model_path", "run_folder", "evaluation_interval", "evaluation_episodes",
# "checkpoint_interval", "resume" (null or empty values: none), "tensorboard", and the model's
# "hyperparameters" under stable-baselines3's names, with "normalize" among them.
_QORV_RUN = _qorv_json.loads('<SETTINGS>')
# An evaluation episode that never ends would stop the training: it is cut after this many steps.
_QORV_EVALUATION_STEP_LIMIT = 10000
# The torch classes behind the activation names the settings use.
_QORV_ACTIVATIONS = {"tanh": "Tanh", "relu": "ReLU", "elu": "ELU", "leaky_relu": "LeakyReLU",
                     "gelu": "GELU", "silu": "SiLU", "sigmoid": "Sigmoid"}


def _qorv_statistics_path(model_path):
    """Where the normalisation statistics of a model are kept: X.vecnormalize.pkl for X.zip."""
    base = model_path[:-4] if model_path.endswith(".zip") else model_path
    return base + ".vecnormalize.pkl"


def _qorv_model_arguments():
    """The hyperparameters as the algorithm's constructor takes them: "lin_<x>" as a schedule
    falling from x to 0, the network's layout and activation in policy_kwargs."""
    import torch
    arguments = dict(_QORV_RUN["hyperparameters"])
    arguments.pop("normalize", None)
    for name, value in list(arguments.items()):
        if isinstance(value, str) and value.startswith("lin_"):
            start = float(value[4:])
            arguments[name] = lambda progress_remaining, start=start: progress_remaining * start
    policy = dict(net_arch=arguments.pop("net_arch"),
                  activation_fn=getattr(torch.nn, _QORV_ACTIVATIONS[arguments.pop("activation_fn")]))
    return arguments, policy


def _qorv_normalised(env):
    """The training environments, normalised as the run asks. A model resumed with statistics
    saved beside it goes on with them, whatever the run asks: its policy only knows observations
    seen through them."""
    from __main__ import _qorv_marker
    run = _QORV_RUN
    statistics = _qorv_statistics_path(run["resume"]) if run["resume"] else None
    if statistics and _qorv_os.path.isfile(statistics):
        env = _QorvVecNormalize.load(statistics, env)
        env.training = True
        _qorv_marker("NORMALIZATION", {"loaded": statistics})
        return env
    flags = run["hyperparameters"].get("normalize") or {}
    if not (flags.get("norm_obs") or flags.get("norm_reward")):
        return env
    return _QorvVecNormalize(env, norm_obs=bool(flags.get("norm_obs")),
                             norm_reward=bool(flags.get("norm_reward")),
                             gamma=run["hyperparameters"]["gamma"])


def _qorv_save_statistics(model, model_path):
    normalize = model.get_vec_normalize_env()
    if normalize is None:
        return None
    path = _qorv_statistics_path(model_path)
    normalize.save(path)
    return path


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


class _QorvCheckpoint(_QorvCheckpointCallback):
    """A checkpoint with the normalisation statistics beside it, under the model's own name."""

    def _on_step(self):
        saving = self.n_calls % self.save_freq == 0
        result = super()._on_step()
        if saving:
            _qorv_save_statistics(self.model, self._checkpoint_path(extension="zip"))
        return result


class _QorvFirstObservation(_QorvBaseCallback):
    """Tells the editor the first observation a normalised model sees, and what it was before
    normalising: what the statistics in use make of it."""

    def _on_training_start(self):
        from __main__ import _qorv_marker
        normalize = self.model.get_vec_normalize_env()
        if normalize is None:
            return
        try:
            _qorv_marker("FIRST_OBSERVATION", {
                "seen": [float(x) for x in self.model._last_obs[0]],
                "raw": [[float(x) for x in row] for row in normalize.get_original_obs()],
            })
        except ValueError:
            pass  # a value JSON cannot carry: nothing to report

    def _on_step(self):
        return True


def _qorv_callbacks(model):
    run = _QORV_RUN
    folder = run["run_folder"]
    callbacks = [_QorvFirstObservation()]
    every = lambda steps: max(1, steps // model.get_env().num_envs)
    if folder and run["evaluation_interval"] > 0:
        from __main__ import DummyFlatEnv
        evaluation_env = _QorvDummyVecEnv([lambda: _QorvMonitor(_qorv_gym.wrappers.TimeLimit(
            DummyFlatEnv(render_mode=None), _QORV_EVALUATION_STEP_LIMIT))])
        training = model.get_vec_normalize_env()
        if training is not None:
            # The evaluation callback copies the training statistics in before each evaluation;
            # the returns it reports stay unnormalised.
            evaluation_env = _QorvVecNormalize(evaluation_env, training=False,
                                               norm_obs=training.norm_obs, norm_reward=False)
        callbacks.append(_QorvEvalCallback(
            evaluation_env, n_eval_episodes=run["evaluation_episodes"],
            eval_freq=every(run["evaluation_interval"]),
            log_path=folder,
            best_model_save_path=None, deterministic=True, verbose=0,
            callback_after_eval=_QorvEvaluationReport()))
    if folder and run["checkpoint_interval"] > 0:
        callbacks.append(_QorvCheckpoint(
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
        # The run's settings apply to the model it continues, except what its saved weights and
        # entropy coefficient are shaped by.
        arguments, _ = _qorv_model_arguments()
        for kept in ("ent_coef",) if run["algorithm"] == "sac" else ():
            arguments.pop(kept, None)
        model = type(model).load(resume, env=model.get_env(), device="cpu",
                                 tensorboard_log=model.tensorboard_log, **arguments)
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
    statistics = _qorv_save_statistics(model, run["model_path"])
    _qorv_marker("SAVED", {"path": run["model_path"], "step": int(model.num_timesteps),
                           "statistics": statistics})
    return model
