# How a built-in algorithm learns: the step budget, a monitored run's evaluations, checkpoints
# and TensorBoard logs, resuming, and stopping on a signal with the model saved.
import os as _qorv_os
import signal as _qorv_signal

from stable_baselines3.common.callbacks import (BaseCallback as _QorvBaseCallback,
                                                CheckpointCallback as _QorvCheckpointCallback,
                                                EvalCallback as _QorvEvalCallback)

_QORV_STEPS = '<STEPS>'
_QORV_MODEL_PATH = '<MODEL_PATH>'
_QORV_RUN_FOLDER = '<RUN_FOLDER>'
_QORV_EVALUATION_INTERVAL = '<EVALUATION_INTERVAL>'
_QORV_EVALUATION_EPISODES = '<EVALUATION_EPISODES>'
_QORV_CHECKPOINT_INTERVAL = '<CHECKPOINT_INTERVAL>'
_QORV_RESUME = '<RESUME>'
# An evaluation episode that never ends would stop the training: it is cut after this many steps.
_QORV_EVALUATION_STEP_LIMIT = 10000


class _QorvEvaluationReport(_QorvBaseCallback):
    """Tells the editor each evaluation's mean and spread of the return."""

    def _on_step(self):
        returns = self.parent.evaluations_results[-1]
        _qorv_marker("EVALUATION", {
            "step": int(self.num_timesteps),
            "mean": float(np.mean(returns)),
            "std": float(np.std(returns)),
            "episodes": len(returns),
        })
        return True


def _qorv_callbacks(model):
    callbacks = []
    every = lambda steps: max(1, steps // model.get_env().num_envs)
    if _QORV_RUN_FOLDER and _QORV_EVALUATION_INTERVAL > 0:
        evaluation_env = DummyVecEnv([lambda: _QorvMonitor(_qorv_gym.wrappers.TimeLimit(
            DummyFlatEnv(render_mode=None), _QORV_EVALUATION_STEP_LIMIT))])
        callbacks.append(_QorvEvalCallback(
            evaluation_env, n_eval_episodes=_QORV_EVALUATION_EPISODES,
            eval_freq=every(_QORV_EVALUATION_INTERVAL),
            log_path=_QORV_RUN_FOLDER,
            best_model_save_path=None, deterministic=True, verbose=0,
            callback_after_eval=_QorvEvaluationReport()))
    if _QORV_RUN_FOLDER and _QORV_CHECKPOINT_INTERVAL > 0:
        callbacks.append(_QorvCheckpointCallback(
            save_freq=every(_QORV_CHECKPOINT_INTERVAL),
            save_path=_qorv_os.path.join(_QORV_RUN_FOLDER, "checkpoints"), name_prefix="model"))
    return callbacks


def _qorv_learn(model):
    """Learns for the budget; with a model path, a signal ends the learning early and the model
    reached so far is saved all the same."""
    if _QORV_RESUME:
        model = type(model).load(_QORV_RESUME, env=model.get_env(), device="cpu",
                                 tensorboard_log=model.tensorboard_log)
        if _QORV_SEED is not None:
            model.set_random_seed(_QORV_SEED)
        _qorv_marker("RESUMED", {"path": _QORV_RESUME, "step": int(model.num_timesteps)})
    learn = dict(total_timesteps=_QORV_STEPS, callback=_qorv_callbacks(model),
                 reset_num_timesteps=not _QORV_RESUME, tb_log_name=_QORV_ALGORITHM.upper())
    if not _QORV_MODEL_PATH:
        model.learn(**learn)
        return model

    def stop(signum, frame):
        raise KeyboardInterrupt

    _qorv_signal.signal(_qorv_signal.SIGTERM, stop)
    _qorv_signal.signal(_qorv_signal.SIGINT, stop)
    try:
        model.learn(**learn)
    except KeyboardInterrupt:
        sys.stderr.write("<<STOPPED>>\n")
        sys.stderr.flush()
        _qorv_signal.signal(_qorv_signal.SIGTERM, _qorv_signal.SIG_IGN)
        _qorv_signal.signal(_qorv_signal.SIGINT, _qorv_signal.SIG_IGN)
    model.save(_QORV_MODEL_PATH)
    sys.stderr.write("<<SAVED>>\n")
    sys.stderr.flush()
    return model
