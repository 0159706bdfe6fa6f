"""PPO throughput on an exported package: RLlib on a local Ray against stable-baselines3.

Usage: bench_rllib.py PARENT_DIR PACKAGE MODULE [STEPS]

Both train the package's make_env({"max_episode_steps": 200}) for STEPS environment steps
(default 20000) with the same PPO settings: 2000 steps per update, minibatches of 250, 4
epochs, separate 64-64 tanh networks for the policy and the value, one torch thread per
process. stable-baselines3 runs one environment, then two in one process; RLlib runs two
environment runners on a local Ray with two CPUs. Prints steps per second for each and the
ratio RLlib / stable-baselines3 with one environment.
"""

import os

for name in ("OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ.setdefault(name, "1")
os.environ["RAY_USAGE_STATS_ENABLED"] = "0"

import importlib
import sys
import tempfile
import time

import gymnasium as gym
import numpy as np
import torch

EPISODE_STEPS = 200
ROLLOUT = 2000
MINIBATCH = 250
EPOCHS = 4


class ObservationReward(gym.Wrapper):
    """Pays for keeping the observation small: the exported environment pays nothing."""

    def step(self, action):
        obs, _, terminated, truncated, info = self.env.step(action)
        return obs, -float(np.mean(np.square(obs))), terminated, truncated, info


def env_creator(package, module):
    def create(config):
        return ObservationReward(importlib.import_module(f"{package}.{module}").make_env(config))

    return create


def sb3_rate(create, envs, steps):
    from stable_baselines3 import PPO
    from stable_baselines3.common.vec_env import DummyVecEnv

    vec = DummyVecEnv([lambda: create({"max_episode_steps": EPISODE_STEPS}) for _ in range(envs)])
    model = PPO("MlpPolicy", vec, n_steps=ROLLOUT // envs, batch_size=MINIBATCH, n_epochs=EPOCHS,
                seed=0, device="cpu", verbose=0)
    started = time.perf_counter()
    model.learn(total_timesteps=steps)
    return model.num_timesteps / (time.perf_counter() - started)


def rllib_rate(package_dir, create, steps):
    import ray
    from ray.rllib.algorithms.ppo import PPOConfig
    from ray.rllib.core.rl_module.default_model_config import DefaultModelConfig
    from ray.tune.registry import register_env

    started = time.perf_counter()
    ray.init(num_cpus=2, include_dashboard=False, log_to_driver=False,
             object_store_memory=80 * 1024 * 1024,
             _temp_dir=tempfile.mkdtemp(prefix="ray", dir=os.path.dirname(package_dir)),
             runtime_env={"py_modules": [package_dir],
                          "env_vars": {"OMP_NUM_THREADS": "1", "MKL_NUM_THREADS": "1",
                                       "RAY_USAGE_STATS_ENABLED": "0"}})
    try:
        register_env("qorv_export", create)
        config = (
            PPOConfig()
            .environment("qorv_export", env_config={"max_episode_steps": EPISODE_STEPS})
            .framework("torch")
            .env_runners(num_env_runners=2, num_envs_per_env_runner=1,
                         rollout_fragment_length=ROLLOUT // 2, num_cpus_per_env_runner=1)
            .learners(num_learners=0)
            .training(train_batch_size_per_learner=ROLLOUT, minibatch_size=MINIBATCH,
                      num_epochs=EPOCHS, lr=3e-4)
            .rl_module(model_config=DefaultModelConfig(fcnet_hiddens=[64, 64], fcnet_activation="tanh"))
            .debugging(seed=0)
        )
        algo = config.build_algo()
        setup = time.perf_counter() - started
        started = time.perf_counter()
        sampled = 0
        while sampled < steps:
            sampled = int(algo.train()["env_runners"]["num_env_steps_sampled_lifetime"])
        rate = sampled / (time.perf_counter() - started)
        algo.stop()
    finally:
        ray.shutdown()
    return rate, setup


def main():
    parent, package, module = sys.argv[1:4]
    steps = int(sys.argv[4]) if len(sys.argv) > 4 else 20000
    sys.path.insert(0, parent)
    torch.set_num_threads(1)
    create = env_creator(package, module)

    sb3_one = sb3_rate(create, 1, steps)
    sb3_two = sb3_rate(create, 2, steps)
    rllib, setup = rllib_rate(os.path.join(parent, package), create, steps)
    print(f"PPO on the exported cart-pole, {steps} steps, episodes of {EPISODE_STEPS} steps")
    print(f"  stable-baselines3, 1 env:           {sb3_one:8.0f} steps/s")
    print(f"  stable-baselines3, 2 envs (1 proc): {sb3_two:8.0f} steps/s")
    print(f"  RLlib, 2 env runners, local Ray:    {rllib:8.0f} steps/s  (start of Ray and build: {setup:.1f} s)")
    print(f"  RLlib / stable-baselines3 1 env:    {rllib / sb3_one:8.2f}")


if __name__ == "__main__":
    main()
