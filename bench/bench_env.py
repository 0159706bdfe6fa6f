"""Steps per second of the generated environment against a hand-written one and a bare loop.

Usage: bench_env.py PARENT_DIR PACKAGE MODULE CLASS_PREFIX TRAINING_MODULE [STEPS]

The generated environment is the exported package's flat environment, <prefix>FlatEnv of
base/<module>.py, which writes no record stream; the package's top-level environment is timed
too. The training module (same scene, records written to standard output) is timed in a child
process with its output discarded. Each figure is the best of several rounds of STEPS steps, all with
the same pre-drawn actions, so the three loops do the same physics.
"""

import importlib
import os
import subprocess
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_env_handwritten import HandWrittenEnv, build_world  # noqa: E402

ROUNDS = 3
OUTER_ROUNDS = 5


def actions_for(count, steps):
    return np.random.default_rng(0).uniform(-1.0, 1.0, size=(steps, count)).astype(np.float32)


def time_env(env, actions):
    best = float("inf")
    for _ in range(ROUNDS):
        env.reset(seed=0)
        start = time.perf_counter()
        for action in actions:
            env.step(action)
        best = min(best, time.perf_counter() - start)
    return len(actions) / best


def time_bare(actions):
    """world.Step alone, the same actions applied inline, so the bodies do not fall asleep."""
    best = float("inf")
    for _ in range(ROUNDS):
        world, _, carts, joints = build_world()
        start = time.perf_counter()
        for action in actions.tolist():
            for cart, value in zip(carts, action):
                cart.ApplyForceToCenter((10.0 * value, 0.0), True)
            for joint, value in zip(joints, action[3:]):
                joint.motorSpeed = 2.0 * value
            world.Step(1.0 / 60.0, 30, 20)
        best = min(best, time.perf_counter() - start)
    return len(actions) / best


TRAINING_CHILD = """
import runpy, sys, time
import numpy as np
namespace = runpy.run_path(sys.argv[1])
env = namespace["DummyFlatEnv"](render_mode=None)
steps = int(sys.argv[2])
actions = np.random.default_rng(0).uniform(-1.0, 1.0, size=(steps, env.action_space.shape[0])).astype(np.float32)
best = float("inf")
for _ in range(%d):
    env.reset(seed=0)
    start = time.perf_counter()
    for action in actions:
        env.step(action)
    best = min(best, time.perf_counter() - start)
print(steps / best, file=sys.stderr)
""" % ROUNDS


def time_training(module_path, steps):
    result = subprocess.run([sys.executable, "-c", TRAINING_CHILD, module_path, str(steps)],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return float(result.stderr.strip().splitlines()[-1])


def main():
    parent, package, module, prefix, training_module = sys.argv[1:6]
    steps = int(sys.argv[6]) if len(sys.argv) > 6 else 5000
    sys.path.insert(0, parent)
    generated = getattr(importlib.import_module(f"{package}.base.{module}"), f"{prefix}FlatEnv")()
    top_level = getattr(importlib.import_module(f"{package}.{module}"), f"{prefix}Env")()
    handwritten = HandWrittenEnv()
    assert generated.action_space.shape == handwritten.action_space.shape
    assert generated.observation_space.shape == handwritten.observation_space.shape
    actions = actions_for(handwritten.action_space.shape[0], steps)

    # Interleaved rounds, so that drift of the machine's speed hits all loops alike.
    rates = {"generated": [], "top_level": [], "handwritten": [], "bare": []}
    for _ in range(OUTER_ROUNDS):
        rates["generated"].append(time_env(generated, actions))
        rates["top_level"].append(time_env(top_level, actions))
        rates["handwritten"].append(time_env(handwritten, actions))
        rates["bare"].append(time_bare(actions))
    best = {name: max(values) for name, values in rates.items()}
    training = time_training(training_module, steps)

    print(f"steps per second, best of {OUTER_ROUNDS * ROUNDS} rounds of {steps} steps")
    print(f"  generated environment:        {best['generated']:10.0f}")
    print(f"  package's top-level env:      {best['top_level']:10.0f}")
    print(f"  training variant, records:    {training:10.0f}")
    print(f"  hand-written environment:     {best['handwritten']:10.0f}")
    print(f"  bare world.Step loop:         {best['bare']:10.0f}  (actions applied inline)")
    print(f"generated / hand-written: {best['generated'] / best['handwritten']:.3f}  (target >= 0.9)")
    print(f"generated / bare loop:    {best['generated'] / best['bare']:.3f}")
    print(f"top-level / hand-written: {best['top_level'] / best['handwritten']:.3f}")
    print(f"training / hand-written:  {training / best['handwritten']:.3f}")


if __name__ == "__main__":
    main()
