"""Runs a generated training module: one reset, then random steps.

Usage: random_steps.py MODULE_PATH STEPS

The module writes its binary records to standard output; this driver writes nothing there.
"""

import runpy
import sys


def main():
    module_path, steps = sys.argv[1], int(sys.argv[2])
    namespace = runpy.run_path(module_path)
    env = namespace["DummyFlatEnv"](render_mode=None)
    env.action_space.seed(0)
    env.reset(seed=0)
    for _ in range(steps):
        env.step(env.action_space.sample())


if __name__ == "__main__":
    main()
