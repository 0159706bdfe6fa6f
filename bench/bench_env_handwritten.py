"""A pybox2d Gymnasium environment written by hand for the benchmark scene.

Three carts on a ground slab: the first two carry two-link arms, the third a single pole; a ball
drops between them. Ten bodies, five revolute joints, eight actions (a force on each cart, the
motor speed of each joint). Written without the generator, as one would by hand.
"""

import gymnasium as gym
import numpy as np
from Box2D import b2World

CART_XS = (-3.0, 0.0, 3.0)
FORCE = 10.0
MOTOR_SPEED = 2.0


def build_world():
    """The scene's world; returns (world, dynamic bodies, carts, joints)."""
    world = b2World(gravity=(0, -10), doSleep=True)
    material = dict(density=1.0, friction=0.3, restitution=0.0)
    ground = world.CreateStaticBody(position=(0, -2))
    ground.CreatePolygonFixture(box=(6.0, 0.25), **material)
    dynamic = []
    carts = []
    joints = []

    def box(position, half_extents):
        body = world.CreateDynamicBody(position=position)
        body.CreatePolygonFixture(box=half_extents, **material)
        dynamic.append(body)
        return body

    def hinge(parent, child, anchor):
        joints.append(world.CreateRevoluteJoint(bodyA=parent, bodyB=child, anchor=anchor,
                                                enableMotor=True, maxMotorTorque=100.0))

    for index, x in enumerate(CART_XS):
        cart = box((x, -1.5), (0.5, 0.25))
        carts.append(cart)
        lower = box((x, -0.75), (0.1, 0.5))
        hinge(cart, lower, (x, -1.25))
        if index < 2:
            upper = box((x, 0.25), (0.1, 0.5))
            hinge(lower, upper, (x, -0.25))
    ball = world.CreateDynamicBody(position=(1.5, 1.0))
    ball.CreateCircleFixture(radius=0.25, **material)
    dynamic.append(ball)
    return world, dynamic, carts, joints


class HandWrittenEnv(gym.Env):
    metadata = {"render_modes": [], "render_fps": 60}

    def __init__(self):
        self.world = None
        n_obs = 6 * 9 + 2 * 5
        self.observation_space = gym.spaces.Box(-np.inf, np.inf, shape=(n_obs,), dtype=np.float32)
        self.action_space = gym.spaces.Box(-1.0, 1.0, shape=(8,), dtype=np.float32)

    def _observation(self):
        values = []
        for body in self.dynamic:
            values += (body.position.x, body.position.y, body.angle,
                       body.linearVelocity.x, body.linearVelocity.y, body.angularVelocity)
        for joint in self.joints:
            values += (joint.angle, joint.speed)
        return np.array(values, dtype=np.float32)

    def reset(self, *, seed=None, options=None):
        super().reset(seed=seed)
        self.world, self.dynamic, self.carts, self.joints = build_world()
        return self._observation(), {}

    def step(self, action):
        for cart, value in zip(self.carts, action[:3]):
            cart.ApplyForceToCenter((FORCE * float(value), 0.0), True)
        for joint, value in zip(self.joints, action[3:]):
            joint.motorSpeed = MOTOR_SPEED * float(value)
        self.world.Step(1.0 / 60.0, 30, 20)
        return self._observation(), 0.0, False, False, {}
