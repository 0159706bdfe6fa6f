"""Imports an exported package and steps its environment, as a user of the package would.

Usage: package_steps.py PARENT_DIR PACKAGE MODULE CLASS STEPS

PARENT_DIR holds the export root folder PACKAGE; MODULE is the export's file name and CLASS the
environment class of its top-level module. Prints one JSON object on standard output: the
rewards and the two flags of the first STEPS steps after reset(seed=0), with a zero action,
until the episode ends; and the last observation value after resets with the seeds 0, 0 and 1.
An exception ends the program with its traceback on standard error, as Python reports it.
"""

import importlib
import json
import sys

import numpy as np


def main():
    parent, package, module, class_name, steps = sys.argv[1:6]
    sys.path.insert(0, parent)
    env = getattr(importlib.import_module(f"{package}.{module}"), class_name)()
    report = {"rewards": [], "terminated": [], "truncated": [], "seeded": []}
    env.reset(seed=0)
    action = np.zeros(env.action_space.shape, dtype=np.float32)
    for _ in range(int(steps)):
        _, reward, terminated, truncated, _ = env.step(action)
        report["rewards"].append(reward)
        report["terminated"].append(terminated)
        report["truncated"].append(truncated)
        if terminated or truncated:
            break
    for seed in (0, 0, 1):
        obs, _ = env.reset(seed=seed)
        report["seeded"].append(float(obs[-1]))
    json.dump(report, sys.stdout)


if __name__ == "__main__":
    main()
