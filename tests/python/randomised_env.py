"""Checks the drawing of a generated training module's randomised quantities.

Usage: randomised_env.py MODULE_PATH SCENE_JSON

SCENE_JSON gives the cart-and-pole scene of the test in metres: {"ground", "cart", "pole"
(each "position", "box"), "anchor", "steps", "resets"}. Prints one JSON line on standard
error with what the test compares.
"""

import json
import math
import runpy
import sys

from Box2D import b2World


def episode(make, seed, steps):
    env = make()
    observation, info = env.reset(seed=seed)
    observations = [observation.tolist()]
    zero = [0.0] * env.action_space.shape[0]
    for _ in range(steps):
        observations.append(env.step(zero)[0].tolist())
    return env, info["randomised"], observations


def reference_world(scene, drawn):
    """The scene built by hand in pybox2d with the drawn values, as the editor would lay it out
    had the user typed them in."""
    world = b2World(gravity=(0, drawn["world.gravity_y"]), doSleep=True)
    ground = world.CreateStaticBody(position=scene["ground"]["position"])
    ground.CreatePolygonFixture(box=scene["ground"]["box"], density=1.0, friction=0.3)
    cx, cy = scene["cart"]["position"]
    dx = drawn["cart.x"] - cx
    cart = world.CreateDynamicBody(position=(cx + dx, cy),
                                   linearVelocity=(drawn["cart.velocity_x"], 0.0))
    cart.CreatePolygonFixture(box=scene["cart"]["box"], density=drawn["cart.density"],
                              friction=drawn["cart.friction"])
    ax, ay = scene["anchor"]
    ax += dx
    px, py = scene["pole"]["position"]
    px += dx
    a = drawn["pole.angle"]
    x, y = px - ax, py - ay
    pole = world.CreateDynamicBody(
        position=(ax + math.cos(a) * x - math.sin(a) * y, ay + math.sin(a) * x + math.cos(a) * y),
        angle=a, angularVelocity=drawn["pole.angular_velocity"])
    pole.CreatePolygonFixture(box=scene["pole"]["box"], density=1.0, friction=0.3)
    world.CreateRevoluteJoint(bodyA=cart, bodyB=pole, anchor=(ax, ay), referenceAngle=0.0,
                              enableMotor=True, maxMotorTorque=drawn["hinge.max_motor_torque"],
                              motorSpeed=0.0)
    return world, {"cart": cart, "pole": pole}


def main():
    module_path, scene = sys.argv[1], json.loads(sys.argv[2])
    namespace = runpy.run_path(module_path)
    make = lambda: namespace["DummyFlatEnv"](render_mode=None)
    steps = scene["steps"]

    env, first, observations = episode(make, 7, steps)
    _, again, observations_again = episode(make, 7, steps)
    _, other, _ = episode(make, 8, steps)

    entries = env._scene["randomised"]
    outside = []
    for _ in range(scene["resets"]):
        values = env.reset()[1]["randomised"]
        for entry in entries:
            if not entry["low"] <= values[entry["name"]] <= entry["high"]:
                outside.append([entry["name"], values[entry["name"]]])

    # The physics with the drawn values against the same scene set up by hand.
    env, drawn, _ = episode(make, 11, 0)
    world, bodies = reference_world(scene, drawn)
    zero = [0.0] * env.action_space.shape[0]
    largest = 0.0
    for _ in range(steps):
        env.step(zero)
        world.Step(1.0 / 60.0, 30, 20)
        for name, body in bodies.items():
            generated = getattr(env.ue, name)
            largest = max(largest, (generated.position - body.position).length,
                          abs(generated.angle - body.angle))

    limit = env.reset(seed=3)[1]["randomised"]["hinge.max_motor_speed"]
    env.step([1.0] * env.action_space.shape[0])
    limited = [env.ue.hinge.motorSpeed, limit]

    observed = [entry for entry in entries if entry["observe"]]
    space = env.observation_space
    tail = len(observed)
    print(json.dumps({
        "first": first,
        "again": again,
        "other": other,
        "same_observations": observations == observations_again,
        "outside": outside,
        "largest_difference": largest,
        "limited": limited,
        "observed_names": [entry["name"] for entry in observed],
        "observed_low": space.low[-tail:].tolist(),
        "observed_high": space.high[-tail:].tolist(),
        "observed_values": observations_again[0][-tail:],
        "observed_drawn": [again[entry["name"]] for entry in observed],
    }), file=sys.stderr)

main()
