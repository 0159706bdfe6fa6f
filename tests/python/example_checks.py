"""Checks an example environment exported as a package.

Usage: example_checks.py PARENT_DIR NAME CHECK [ARGS...]

PARENT_DIR holds the package NAME_pkg exported from examples/NAME.envscn. CHECK is one of
  steps                      seeded starts and random episodes to their end;
  touchdown X Y VY ANGLE     (lander) the craft put at (X, Y), falling at VY, leaning by ANGLE,
                             with its engine off: prints "landed" or "crashed" by the reward of
                             the step that ends the episode;
  weak                       (pendulum) the motor cannot hold the arm level.
Exits with a non-zero code and a message on any failure.
"""

import importlib
import math
import sys

import numpy as np


def make(parent, name):
    sys.path.insert(0, parent)
    return importlib.import_module(f"{name}_pkg.{name}").make_env()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def steps(env):
    starts = [env.reset(seed=seed)[0] for seed in (1, 2, 1)]
    check(np.array_equal(starts[0], starts[2]), f"seed 1 started at {starts[0]} and {starts[2]}")
    check(not np.array_equal(starts[0], starts[1]), f"seeds 1 and 2 both started at {starts[0]}")
    env.action_space.seed(0)
    for seed in (3, 4):
        observation, _ = env.reset(seed=seed)
        for count in range(1, 2001):
            observation, reward, terminated, truncated, _ = env.step(env.action_space.sample())
            check(env.observation_space.contains(observation), f"{observation} left the space")
            check(math.isfinite(reward), f"reward {reward} at step {count}")
            if terminated or truncated:
                break
        check(terminated or truncated, "an episode of random actions did not end in 2000 steps")


def touchdown(env, x, y, vy, angle):
    env.reset(seed=0)
    ue = env.unwrapped.ue
    craft = ue.craft
    craft.transform = ((x, y), angle)
    craft.linearVelocity = (0.0, vy)
    craft.angularVelocity = 0.0
    ue.reset()  # the script's view of the start follows the craft's new place
    engine_off = np.array([-1.0, 0.0], dtype=np.float32)
    for _ in range(600):
        _, reward, terminated, truncated, _ = env.step(engine_off)
        if terminated or truncated:
            break
    check(terminated, "the craft never touched down")
    check(abs(abs(reward) - 100) < 20, f"the last step gave {reward}, no landing or crash")
    print("landed" if reward > 0 else "crashed")


def weak(env):
    env.reset(seed=0)
    ue = env.unwrapped.ue
    gravity = -ue.world.gravity.y
    pivot = tuple(ue.motor.anchorA)
    # pybox2d cannot read a joint's torque limit back: the scene gives it.
    joints = env.unwrapped._scene["joints"]
    torque = next(j["data"]["maxMotorTorque"] for j in joints if j["meta"]["name"] == "motor")
    # Held level, the arm and bob weigh on the pivot with their masses times their distances.
    load = sum(body.mass * gravity * math.dist(body.worldCenter, pivot)
               for body in (ue.arm, ue.bob))
    check(torque < load, f"the motor's {torque} N·m lifts the {load:.2f} N·m of gravity")
    # Level and at rest, and driven with all it has either way, the arm only sinks.
    for drive in (-1.0, 1.0):
        env.reset(seed=0)
        pivot = tuple(ue.motor.anchorA)
        for body in (ue.arm, ue.bob):
            reach = math.dist(body.position, pivot)
            body.transform = ((pivot[0] + reach, pivot[1]), math.pi / 2)
            body.linearVelocity = (0.0, 0.0)
            body.angularVelocity = 0.0
        heights = []
        for _ in range(30):
            env.step(np.array([drive], dtype=np.float32))
            heights.append(ue.bob.position.y - pivot[1])
        check(max(heights) < 0.01 and heights[-1] < -0.1,
              f"driven at {drive}, the bob went through heights {heights}")
    print(f"motor {torque:.2f} N·m, gravity {load:.2f} N·m")


def main():
    parent, name, what = sys.argv[1:4]
    env = make(parent, name)
    if what == "steps":
        steps(env)
    elif what == "touchdown":
        touchdown(env, *map(float, sys.argv[4:8]))
    elif what == "weak":
        weak(env)
    else:
        raise SystemExit(f"unknown check {what}")


if __name__ == "__main__":
    main()
