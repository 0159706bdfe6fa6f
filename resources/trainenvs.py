# The environments a run trains on, built as the editor's settings ask, and the markers the
# program reports with. This fragment follows the environment module in the program Qorv
# composes: what it needs of that module (the environment class, the record stream) it imports
# from __main__ when called, as the module is complete by then in every process.
import functools as _qorv_functools
import importlib.metadata as _qorv_metadata
import json as _qorv_json
import platform as _qorv_platform
import sys

import gymnasium as _qorv_gym
from stable_baselines3.common.monitor import Monitor as _QorvMonitor
from stable_baselines3.common.vec_env import DummyVecEnv, SubprocVecEnv
from stable_baselines3.common.vec_env import VecEnvWrapper as _QorvVecEnvWrapper

# The run's settings, one JSON object: "algorithm", "environments", "subprocesses", "threads",
# "seed", and for the built-in algorithms what trainrun.py reads.
_QORV_SETTINGS = _qorv_json.loads('<SETTINGS>')


def _qorv_marker(name, payload=None):
    """Tells the editor something on standard error, one line: <<NAME>> and a JSON object."""
    sys.stderr.flush()
    sys.stderr.write("<<%s>>%s\n" % (name, _qorv_json.dumps(payload or {}, allow_nan=False)))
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

    def __init__(self, venv, records):
        super().__init__(venv)
        self._records = records

    def _write(self, info):
        data = info.pop("qorv_records", b"")
        if data:
            self._records.write(data)

    def reset(self):
        observation = self.venv.reset()
        self._write(self.venv.reset_infos[0])
        self._records.flush()
        return observation

    def step_wait(self):
        observation, reward, done, infos = self.venv.step_wait()
        self._write(infos[0])
        if done[0]:
            self._write(self.venv.reset_infos[0])
        self._records.flush()
        return observation, reward, done, infos


def _qorv_make_env(relayed=False):
    """One training environment; relayed: environment 0 in a worker process."""
    from __main__ import DummyFlatEnv
    env = DummyFlatEnv(render_mode=None)
    if _QORV_SETTINGS["algorithm"] != "custom":
        # So that the returns and lengths of the episodes reach the training logs; a training
        # file gets the bare environment it was written for.
        env = _QorvMonitor(env)
    return _QorvRelayedEnv(env) if relayed else env


def _qorv_environments():
    """The vectorised environments train() gets; reports the run's settings first."""
    import __main__ as program
    settings = _QORV_SETTINGS
    count = settings["environments"]
    if settings["threads"] > 0:
        import torch
        torch.set_num_threads(settings["threads"])
    _qorv_marker("SETTINGS", {
        "algorithm": settings["algorithm"],
        "seed": settings["seed"],
        "environments": count,
        "subprocesses": settings["subprocesses"],
        "threads": settings["threads"],
        "python": _qorv_platform.python_version(),
        "packages": _qorv_versions(),
    })
    if not settings["subprocesses"]:
        # Environment 0 resets first, so it is the one that records.
        return DummyVecEnv([_qorv_make_env] * count)
    # The workers import this program as "__mp_main__": the factory is found there by name
    # instead of being copied with everything it refers to, the record stream included.
    sys.modules["__mp_main__"] = program
    _qorv_make_env.__module__ = "__mp_main__"
    # No environment of this process records: environment 0's records come from its worker.
    program._record_owner = _QorvRelay
    venv = SubprocVecEnv(
        [_qorv_functools.partial(_qorv_make_env, i == 0) for i in range(count)],
        start_method="forkserver")
    return _QorvRecordWriter(venv, program._records) if program._records is not None else venv
