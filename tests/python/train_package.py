"""Trains stable-baselines3 agents briefly on an exported package's environment.

Usage: train_package.py PARENT_DIR PACKAGE MODULE CLASS

PARENT_DIR holds the export root folder PACKAGE; MODULE is the export's file name and CLASS
the environment class of its top-level module. Trains PPO, then SAC, for a few hundred steps,
runs each trained policy for one episode and prints one line of JSON on standard output: the
timesteps each agent reached, the gradient updates it made and the length of each episode. Exits with a non-zero code on any failure.
"""

import os

# Set before torch is imported: its thread pool is sized once, at import.
os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("MKL_NUM_THREADS", "1")
os.environ.setdefault("SDL_VIDEODRIVER", "dummy")

import importlib
import json
import sys

import gymnasium as gym
import numpy as np
import torch
from stable_baselines3 import PPO, SAC

EPISODE_STEPS = 50
SEED = 0


class ObservationReward(gym.Wrapper):
    """Pays for keeping the observation small, so that the losses have something to fit: the
    generated environment itself pays nothing until its author adds a reward."""

    def step(self, action):
        obs, _, terminated, truncated, info = self.env.step(action)
        return obs, -float(np.mean(np.square(obs))), terminated, truncated, info


def make_env(env_class):
    # The generated environment never ends an episode by itself.
    return ObservationReward(gym.wrappers.TimeLimit(env_class(), max_episode_steps=EPISODE_STEPS))


def main():
    parent, package, module, class_name = sys.argv[1:5]
    sys.path.insert(0, parent)
    env_class = getattr(importlib.import_module(f"{package}.{module}"), class_name)
    torch.set_num_threads(1)

    # Flat spaces are what the agents' default policies take; nothing may need flattening.
    probe = env_class()
    if not isinstance(probe.observation_space, gym.spaces.Box):
        raise TypeError(f"observation space is {probe.observation_space}, not a Box")
    if not isinstance(probe.action_space, gym.spaces.Box):
        raise TypeError(f"action space is {probe.action_space}, not a Box")
    probe.close()

    env = make_env(env_class)
    ppo = PPO("MlpPolicy", env, n_steps=64, batch_size=32, seed=SEED, device="cpu", verbose=0)
    ppo.learn(total_timesteps=256)

    env = make_env(env_class)
    sac = SAC("MlpPolicy", env, learning_starts=50, batch_size=32, buffer_size=1000, seed=SEED,
              device="cpu", verbose=0)
    sac.learn(total_timesteps=100)

    # Reaching the timesteps alone would not show that any gradient step was taken.
    summary = {
        "ppo_timesteps": ppo.num_timesteps,
        "sac_timesteps": sac.num_timesteps,
        "ppo_updates": ppo._n_updates,
        "sac_updates": sac._n_updates,
    }
    for name, model in (("ppo", ppo), ("sac", sac)):
        summary[f"{name}_episode_steps"] = run_episode(make_env(env_class), model)
    print(json.dumps(summary))


def run_episode(env, model):
    """Steps the trained policy through one episode and returns its length."""
    obs, _ = env.reset(seed=SEED)
    steps = 0
    done = False
    while not done:
        action, _ = model.predict(obs, deterministic=True)
        obs, reward, terminated, truncated, _ = env.step(action)
        # The reward is made from the observation: a NaN there shows up here.
        if not np.isfinite(reward):
            raise ValueError(f"reward {reward} at step {steps}")
        steps += 1
        done = terminated or truncated
    env.close()
    return steps


if __name__ == "__main__":
    main()
