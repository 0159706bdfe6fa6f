"""Trains RLlib's PPO on an exported package on a local Ray instance.

Usage: train_rllib.py PARENT_DIR PACKAGE MODULE STEPS

PARENT_DIR holds the export root folder PACKAGE; MODULE is the export's file name. Starts a
local Ray with two CPUs and no dashboard, ships the package to the workers through the
runtime environment's py_modules, trains PPO with two environment runners until at least
STEPS environment steps are sampled, and prints one line of JSON on standard output: the
steps sampled, the episodes finished, the training iterations, the seconds spent training and
where the workers found the package. Exits with a non-zero code on any failure.
"""

import os

# Set before torch or Ray start: each process sizes its thread pool once, at import.
for name in ("OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(name, "1")
# Nothing may leave the machine: no usage report, no dashboard.
os.environ["RAY_USAGE_STATS_ENABLED"] = "0"

import importlib
import json
import sys
import tempfile
import time

import gymnasium as gym
import numpy as np

EPISODE_STEPS = 50


class ObservationReward(gym.Wrapper):
    """Pays for keeping the observation small, so that the losses have something to fit: the
    exported environment itself pays nothing until its author adds a reward."""

    def step(self, action):
        obs, _, terminated, truncated, info = self.env.step(action)
        return obs, -float(np.mean(np.square(obs))), terminated, truncated, info


def env_creator(package, module):
    # Defined here, so it travels to the workers by value; the package it imports must reach
    # them by itself.
    def create(config):
        return ObservationReward(importlib.import_module(f"{package}.{module}").make_env(config))

    return create


def package_file(package, module):
    return importlib.import_module(f"{package}.{module}").__file__


def main():
    parent, package, module, steps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    package_dir = os.path.join(parent, package)

    import ray
    from ray.rllib.algorithms.ppo import PPOConfig
    from ray.tune.registry import register_env

    ray.init(
        num_cpus=2,
        include_dashboard=False,
        log_to_driver=False,
        object_store_memory=80 * 1024 * 1024,
        _temp_dir=tempfile.mkdtemp(prefix="ray", dir=parent),
        runtime_env={
            "py_modules": [package_dir],
            "env_vars": {"OMP_NUM_THREADS": "1", "MKL_NUM_THREADS": "1", "RAY_USAGE_STATS_ENABLED": "0"},
        },
    )
    try:
        register_env("qorv_export", env_creator(package, module))
        config = (
            PPOConfig()
            .environment("qorv_export", env_config={"max_episode_steps": EPISODE_STEPS})
            .framework("torch")
            .env_runners(num_env_runners=2, num_envs_per_env_runner=1, rollout_fragment_length=250,
                         num_cpus_per_env_runner=1)
            .learners(num_learners=0)
            .training(train_batch_size_per_learner=1000, minibatch_size=250, num_epochs=2, lr=3e-4)
            .debugging(seed=0)
        )
        algo = config.build_algo()
        started = time.monotonic()
        sampled = episodes = iterations = 0
        while sampled < steps:
            result = algo.train()
            runners = result["env_runners"]
            sampled = int(runners["num_env_steps_sampled_lifetime"])
            episodes = int(runners.get("num_episodes_lifetime", episodes))
            iterations += 1
        seconds = time.monotonic() - started
        locations = algo.env_runner_group.foreach_env_runner(
            lambda runner: package_file(package, module), local_env_runner=False)
        algo.stop()
    finally:
        ray.shutdown()
    print(json.dumps({"steps": sampled, "episodes": episodes, "iterations": iterations,
                      "seconds": round(seconds, 2), "worker_files": locations}))


if __name__ == "__main__":
    main()
