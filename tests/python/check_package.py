"""Checks an exported package with the Gymnasium and stable-baselines3 environment checkers.

Usage: check_package.py PARENT_DIR PACKAGE MODULE CLASS

PARENT_DIR holds the export root folder PACKAGE; MODULE is the export's file name and CLASS
the environment class of its top-level module. Exits with a non-zero code on any failure and
prints "rgb_array H W C" on standard error after rendering.
"""

import importlib
import os
import sys

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")


def main():
    parent, package, module, class_name = sys.argv[1:5]
    sys.path.insert(0, parent)
    top_level = importlib.import_module(f"{package}.{module}")
    env_class = getattr(top_level, class_name)

    from gymnasium.utils.env_checker import check_env as gymnasium_check
    from stable_baselines3.common.env_checker import check_env as sb3_check

    gymnasium_check(env_class())
    sb3_check(env_class())

    env = env_class(render_mode="rgb_array")
    env.reset(seed=0)
    for _ in range(3):
        env.step(env.action_space.sample())
    frame = env.render()
    env.close()
    print("rgb_array", *frame.shape, file=sys.stderr)


if __name__ == "__main__":
    main()
