"""Steps an exported package's environment with random actions and checks every observation
against the declared observation space.

Usage: package_space.py PARENT_DIR PACKAGE MODULE CLASS STEPS

Resets with seed 0, then takes STEPS seeded random steps, resetting when an episode ends.
Prints the number of observations checked and, for the first one outside the space, its step,
the values outside and their bounds; exits with 1 when any observation left the space.
"""

import importlib
import sys

import numpy as np


def main():
    parent, package, module, class_name, steps = sys.argv[1:6]
    sys.path.insert(0, parent)
    env = getattr(importlib.import_module(f"{package}.{module}"), class_name)()
    space = env.observation_space
    env.action_space.seed(0)
    obs, _ = env.reset(seed=0)
    checked = 0
    for step in range(int(steps) + 1):
        checked += 1
        if not space.contains(obs):
            outside = (obs < space.low) | (obs > space.high)
            print("step %d: %s outside [%s, %s]" % (step, obs[outside], space.low[outside],
                                                   space.high[outside]))
            sys.exit(1)
        obs, _, terminated, truncated, _ = env.step(env.action_space.sample())
        if terminated or truncated:
            obs, _ = env.reset()
    print("checked", checked)


if __name__ == "__main__":
    main()
