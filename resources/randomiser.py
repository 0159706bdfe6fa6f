# The drawing of the scene's randomised quantities, part of the module only for a scene that
# randomises something.


def _bodies_moved(ue, entry):
    """The body the entry randomises and the bodies that hang below it, which move with it."""
    return [getattr(ue, entry["object"])] + [getattr(ue, name) for name in entry["carries"].split()]


def _position(ue, entry):
    return getattr(ue, entry["object"]).position


def _shift(ue, entry, dx, dy):
    for body in _bodies_moved(ue, entry):
        position = body.position
        body.position = (position.x + dx, position.y + dy)


def _turn(ue, entry, value):
    """Turns the body to the angle about its parent joint's anchor (its own origin without one);
    the bodies below it turn along, so that no joint is pulled apart."""
    turned = getattr(ue, entry["object"])
    delta = value - turned.angle
    cos_d = math.cos(delta)
    sin_d = math.sin(delta)
    # Read now rather than exported: a body drawn earlier may have carried the joint along.
    pivot = getattr(ue, entry["pivot"]).anchorA if entry["pivot"] else turned.position
    px, py = pivot.x, pivot.y
    for body in _bodies_moved(ue, entry):
        x = body.position.x - px
        y = body.position.y - py
        body.position = (px + cos_d * x - sin_d * y, py + sin_d * x + cos_d * y)
        body.angle = body.angle + delta


def _set_material(name):
    def apply(ue, entry, value):
        body = getattr(ue, entry["object"])
        for fixture in body.fixtures:
            setattr(fixture, name, value)
        if name == "density":
            body.ResetMassData()
    return apply


def _set_attribute(name, base=False):
    def apply(ue, entry, value):
        setattr(getattr(ue, entry["object"]), name, entry["base"] + value if base else value)
    return apply


def _set_velocity(axis):
    def apply(ue, entry, value):
        body = getattr(ue, entry["object"])
        velocity = list(body.linearVelocity)
        velocity[axis] = value
        body.linearVelocity = velocity
    return apply


def _set_gravity(axis):
    def apply(ue, entry, value):
        gravity = list(ue.world.gravity)
        gravity[axis] = value
        ue.world.gravity = gravity
    return apply


def _set_speed_limit(env, entry, value):
    env._motor_limits[entry["object"]] = value


# How each randomised quantity reaches pybox2d; the motor speed limit caps the speeds the
# actions set.
_APPLY = {
    "density": _set_material("density"),
    "friction": _set_material("friction"),
    "restitution": _set_material("restitution"),
    "linear_damping": _set_attribute("linearDamping", base=True),
    "angular_damping": _set_attribute("angularDamping", base=True),
    "x": lambda ue, entry, value: _shift(ue, entry, value - _position(ue, entry).x, 0.0),
    "y": lambda ue, entry, value: _shift(ue, entry, 0.0, value - _position(ue, entry).y),
    "angle": _turn,
    "velocity_x": _set_velocity(0),
    "velocity_y": _set_velocity(1),
    "angular_velocity": _set_attribute("angularVelocity"),
    "max_motor_torque": _set_attribute("maxMotorTorque"),
    "gravity_x": _set_gravity(0),
    "gravity_y": _set_gravity(1),
}


class _Randomiser:
    """Draws the scene's randomised quantities from the environment's generator at every reset,
    one uniform draw per quantity in the scene's order, and applies them to the new world."""

    def __init__(self, entries):
        self.entries = entries
        self.names = [entry["name"] for entry in entries]
        self.observed = [entry for entry in entries if entry["observe"]]
        # The observed values follow the scene's own observations, bounded by their ranges.
        self.bounds = [[entry["low"], entry["high"]] for entry in self.observed]
        self.lows = np.array([entry["low"] for entry in entries])
        self.highs = np.array([entry["high"] for entry in entries])

    def attach(self, env, obs_bounds):
        """Extends the environment's own observation space by the observed quantities."""
        env._randomiser = self
        env._motor_limits = {}
        env.randomised = {}
        env.n_scene_obs = env.n_default_obs
        bounds = obs_bounds + self.bounds
        env.default_observation_space = env._init_space(_unbounded(obs_bounds) + self.bounds)
        env.n_default_obs += len(self.bounds)
        env._obs_splits = np.cumsum([_bound_size(bound) for bound in bounds])[:-1]

    def draw(self, env):
        ue = env.ue
        env._motor_limits = {}
        drawn = {}
        # One call draws them all, in the scene's order, as many single draws would.
        values = env.np_random.uniform(self.lows, self.highs).tolist()
        for entry, value in zip(self.entries, values):
            drawn[entry["name"]] = value
            if entry["quantity"] == "max_motor_speed":
                _set_speed_limit(env, entry, value)
            else:
                _APPLY[entry["quantity"]](ue, entry, value)
        start = env.n_default_obs - len(self.observed)
        for i, entry in enumerate(self.observed):
            env.obs[start + i] = drawn[entry["name"]]
        return drawn

    def values(self, drawn):
        """The drawn values in the scene's order, as an episode start record carries them; a
        quantity the script removed is NaN."""
        return [drawn.get(name, math.nan) for name in self.names]


