"""Steps a generated training module beside a plain pybox2d world built by hand.

Usage: physics_fidelity.py MODULE_PATH SPEC_JSON

SPEC_JSON describes the same scene in metres: {"steps": n, "bodies": [{"name", "dynamic",
"position", "angle", "box" or "radius", "density", "friction", "restitution"}], "joints":
[{"bodyA", "bodyB", "anchor", further keyword settings}]}. The reference world uses the
editor's default world settings.
Prints one JSON line on standard error: the largest position and angle difference over all
steps and the final pose of every body.
"""

import json
import runpy
import sys

from Box2D import b2World


def build_reference(spec):
    world = b2World(gravity=(0, -10), doSleep=True)
    bodies = {}
    for body_spec in spec["bodies"]:
        create = world.CreateDynamicBody if body_spec["dynamic"] else world.CreateStaticBody
        body = create(position=body_spec["position"], angle=body_spec["angle"])
        material = dict(density=body_spec["density"], friction=body_spec["friction"],
                        restitution=body_spec["restitution"])
        if "box" in body_spec:
            body.CreatePolygonFixture(box=body_spec["box"], **material)
        else:
            body.CreateCircleFixture(radius=body_spec["radius"], **material)
        bodies[body_spec["name"]] = body
    for joint_spec in spec.get("joints", []):
        settings = {key: value for key, value in joint_spec.items() if key not in ("bodyA", "bodyB")}
        world.CreateRevoluteJoint(bodyA=bodies[joint_spec["bodyA"]], bodyB=bodies[joint_spec["bodyB"]],
                                  **settings)
    return world, bodies


def main():
    module_path, spec = sys.argv[1], json.loads(sys.argv[2])
    namespace = runpy.run_path(module_path)
    env = namespace["DummyFlatEnv"](render_mode=None)
    env.reset(seed=0)
    world, bodies = build_reference(spec)
    zero = [0.0] * env.action_space.shape[0]
    max_position = 0.0
    max_angle = 0.0
    for _ in range(spec["steps"]):
        env.step(zero)
        world.Step(1.0 / 60.0, 30, 20)
        for name, body in bodies.items():
            generated = getattr(env.ue, name)
            max_position = max(max_position, (generated.position - body.position).length)
            max_angle = max(max_angle, abs(generated.angle - body.angle))
    final = {name: [body.position.x, body.position.y, body.angle] for name, body in bodies.items()}
    generated = {name: [getattr(env.ue, name).position.x, getattr(env.ue, name).position.y,
                        getattr(env.ue, name).angle] for name in bodies}
    print(json.dumps({"max_position": max_position, "max_angle": max_angle,
                      "reference": final, "generated": generated}), file=sys.stderr)


if __name__ == "__main__":
    main()
