# The environments a run trains on, built as the editor's settings ask.
import importlib.metadata as _qorv_metadata
import json as _qorv_json
import platform as _qorv_platform

import gymnasium as _qorv_gym
from stable_baselines3.common.monitor import Monitor as _QorvMonitor
from stable_baselines3.common.vec_env import VecEnvWrapper as _QorvVecEnvWrapper

_QORV_ENVIRONMENTS = '<ENVIRONMENTS>'
_QORV_SUBPROCESSES = '<SUBPROCESSES>'
_QORV_THREADS = '<THREADS>'
_QORV_SEED = '<SEED>'
_QORV_ALGORITHM = '<ALGORITHM>'


def _qorv_marker(name, payload):
    sys.stderr.flush()
    sys.stderr.write("<<%s>>%s\n" % (name, _qorv_json.dumps(payload, allow_nan=False)))
    sys.stderr.flush()


def _qorv_versions():
    versions = {}
    for name in ("torch", "stable-baselines3", "gymnasium", "numpy", "box2d", "pygame",
                 "tensorboard"):
        try:
            versions[name] = _qorv_metadata.version(name)
        except _qorv_metadata.PackageNotFoundError:
            versions[name] = None
    return versions


class _QorvRelay:
    """Collects the records of an environment in a worker process, which has no record stream:
    they travel to the training process with the step's info."""

    def __init__(self):
        self._chunks = []

    def write(self, data):
        self._chunks.append(bytes(data))

    def flush(self):
        pass

    def take(self):
        data = b"".join(self._chunks)
        self._chunks.clear()
        return data


class _QorvRelayedEnv(_qorv_gym.Wrapper):
    """Environment 0 in a worker process: its records ride in the infos under "qorv_records"."""

    def __init__(self, env):
        super().__init__(env)
        self._relay = _QorvRelay()
        env.unwrapped.record_to(self._relay)

    def reset(self, **kwargs):
        observation, info = self.env.reset(**kwargs)
        return observation, dict(info, qorv_records=self._relay.take())

    def step(self, action):
        observation, reward, terminated, truncated, info = self.env.step(action)
        return observation, reward, terminated, truncated, dict(info, qorv_records=self._relay.take())


class _QorvRecordWriter(_QorvVecEnvWrapper):
    """Writes the records environment 0 sends from its worker, in the order they were made:
    a step, then the reset that follows the end of its episode."""

    def _write(self, info):
        data = info.pop("qorv_records", b"")
        if data:
            _records.write(data)

    def reset(self):
        observation = self.venv.reset()
        self._write(self.venv.reset_infos[0])
        _records.flush()
        return observation

    def step_wait(self):
        observation, reward, done, infos = self.venv.step_wait()
        self._write(infos[0])
        if done[0]:
            self._write(self.venv.reset_infos[0])
        _records.flush()
        return observation, reward, done, infos


def _qorv_make_env(relayed=False):
    """One training environment; relayed: environment 0 in a worker process."""
    env = DummyFlatEnv(render_mode=None)
    if _QORV_ALGORITHM != "custom":
        # So that the returns and lengths of the episodes reach the training logs; a training
        # file gets the bare environment it was written for.
        env = _QorvMonitor(env)
    return _QorvRelayedEnv(env) if relayed else env


def _qorv_environments():
    """The vectorised environments train() gets; reports the run's settings first."""
    global _record_owner
    if _QORV_THREADS > 0:
        import torch
        torch.set_num_threads(_QORV_THREADS)
    _qorv_marker("SETTINGS", {
        "algorithm": _QORV_ALGORITHM,
        "seed": _QORV_SEED,
        "environments": _QORV_ENVIRONMENTS,
        "subprocesses": _QORV_SUBPROCESSES,
        "threads": _QORV_THREADS,
        "python": _qorv_platform.python_version(),
        "packages": _qorv_versions(),
    })
    if not _QORV_SUBPROCESSES:
        # Environment 0 resets first, so it is the one that records.
        return DummyVecEnv([_qorv_make_env] * _QORV_ENVIRONMENTS)
    # The workers import this program as "__mp_main__": the factory is found there by name
    # instead of being copied with everything it refers to, the record stream included.
    sys.modules["__mp_main__"] = sys.modules["__main__"]
    _qorv_make_env.__module__ = "__mp_main__"
    # No environment of this process records: environment 0's records come from its worker.
    _record_owner = _QorvRelay
    import functools
    venv = SubprocVecEnv(
        [functools.partial(_qorv_make_env, i == 0) for i in range(_QORV_ENVIRONMENTS)],
        start_method="forkserver")
    return _QorvRecordWriter(venv) if _records is not None else venv
