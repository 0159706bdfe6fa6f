"""Checks the make_env(config) creator of an exported package.

Usage: check_make_env.py PARENT_DIR PACKAGE MODULE

PARENT_DIR holds the export root folder PACKAGE; MODULE is the export's file name. Run in a
fresh interpreter, so that nothing else has imported pygame. Exits with a non-zero code on
any failure and prints "episodes 50 50" on standard error when the episodes end on time.
"""

import importlib
import os
import sys

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")


def episode_length(env, seed):
    env.reset(seed=seed)
    steps = 0
    while True:
        _, _, terminated, truncated, _ = env.step(env.action_space.sample())
        steps += 1
        if terminated or truncated:
            if terminated:
                raise AssertionError(f"terminated at step {steps} instead of being cut at the limit")
            return steps
        if steps > 1000:
            raise AssertionError("the episode never ends")


def refuses(make_env, config):
    try:
        make_env(config)
    except ValueError:
        return
    raise AssertionError(f"make_env accepted {config}")


def main():
    parent, package, module = sys.argv[1:4]
    sys.path.insert(0, parent)
    top_level = importlib.import_module(f"{package}.{module}")
    make_env = top_level.make_env

    from gymnasium.utils.env_checker import check_env

    # The wrapped environment as launchers get it, and the bare one the checker sees best.
    check_env(make_env({"max_episode_steps": 50}))
    check_env(make_env({"max_episode_steps": 50}).unwrapped)
    env = make_env({"max_episode_steps": 50})
    lengths = [episode_length(env, 0), episode_length(env, 1)]
    env.close()
    # The class alone takes a config too, the way RLlib makes an environment from a class.
    env_class = getattr(top_level, [name for name in dir(top_level)
                                    if name.endswith("Env") and not name.endswith(("BaseEnv", "FlatEnv"))][0])
    env_class({"max_episode_steps": 50}).reset(seed=0)

    for config in ({"max_episode_steps": 0}, {"max_episode_steps": 2.5}, {"max_episode_steps": "50"},
                   {"render_mode": "screen"}):
        refuses(make_env, config)
    if "pygame" in sys.modules:
        raise AssertionError("pygame was imported without rendering")

    env = make_env({"render_mode": "rgb_array"})
    env.reset(seed=0)
    frame = env.render()
    env.close()
    if frame is None or frame.shape[2] != 3:
        raise AssertionError("rgb_array rendering gave no frame")
    print("episodes", *lengths, file=sys.stderr)


if __name__ == "__main__":
    main()
