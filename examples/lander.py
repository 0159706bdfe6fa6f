import math

# Where the craft's centre rests when it stands on the pad.
REST_HEIGHT = 0.35


class Lander(BaseEnv):
    """Set the craft down on the pad, upright and slowly.

    The landing is judged when the craft first touches anything, by its speed one step before
    the touch: by the step that reports the contact, Box2D has already stopped the fall.
    Touching the pad at less than 1 m/s down and 0.5 m/s sideways, leaning less than 0.25 rad,
    gives 100; any other touch, leaving the area, tipping over or still flying after 600 steps
    gives -100. The shaping rewards between are the changes of one potential (closer, slower and
    straighter is better), so they add up to the same whatever the path; each step costs 0.05.
    Every episode starts from its own place, drift and lean (the scene randomises them).
    Goal: a mean return of at least 100, reached only when nearly every episode lands.
    """

    def reset(self):
        self.before = tuple(self.craft.linearVelocity)
        self.potential = self.measure(self.before)

    def measure(self, velocity):
        craft = self.craft
        dx = craft.position.x - self.pad.position.x
        dy = craft.position.y - REST_HEIGHT
        return -10 * (math.hypot(dx, dy) + math.hypot(*velocity) + abs(craft.angle))

    def step(self, action, step_num):
        craft = self.craft
        vx, vy = self.before
        on_pad = collided(craft, self.pad)
        on_ground = collided(craft, self.ground)
        # The impact's stop must not read as slowing down: a touch is measured at the speed
        # before it.
        self.before = (vx, vy) if on_pad or on_ground else tuple(craft.linearVelocity)
        potential = self.measure(self.before)
        reward(potential - self.potential, 'shaping')
        self.potential = potential
        reward(-0.05, 'time')
        if on_pad or on_ground:
            soft = vy > -1.0 and abs(vx) < 0.5 and abs(craft.angle) < 0.25
            reward(100.0 if on_pad and not on_ground and soft else -100.0, 'landing')
            terminate()
        elif abs(craft.position.x) > 6 or craft.position.y > 8 or abs(craft.angle) > 1.2:
            reward(-100.0, 'landing')
            terminate()
        elif step_num + 1 >= 600:
            # Still in the air: hovering out the clock must not beat trying to land.
            reward(-100.0, 'landing')
            truncate()
