"""Prints the first frame of an exported package: each body's state right after reset.

Usage: first_frame.py PARENT_DIR PACKAGE MODULE CLASS

One line per body, in the order of the scene description: x y angle (metres, radians).
"""

import importlib
import os
import sys

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")


def main():
    parent, package, module, class_name = sys.argv[1:5]
    sys.path.insert(0, parent)
    env_class = getattr(importlib.import_module(f"{package}.{module}"), class_name)
    env = env_class()
    env.reset(seed=0)
    for body in env.bodies:
        print(f"{body.position.x:.6f} {body.position.y:.6f} {body.angle:.6f}")
    env.close()


if __name__ == "__main__":
    main()
