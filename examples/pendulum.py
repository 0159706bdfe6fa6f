import math


class Pendulum(BaseEnv):
    """Swing the pendulum up and hold it upright.

    Its motor gives at most 0.6 N·m, half of the 1.21 N·m with which gravity pulls the arm and
    bob held level, so it cannot lift them straight: it has to rock them up. Each step pays the
    bob's height above the pivot (-1 hanging, 1 upright) less a little for the motor's speed.
    Every episode starts at an angle of its own (the scene randomises it). The joint's angle
    winds up as the arm turns over, so the agent sees its sine and cosine instead.
    Goal: a mean return of at least 200 over the 300 steps of an episode.
    """

    def init(self):
        add_observation_space([-1, -1], [1, 1])

    def step(self, action, step_num):
        reward(self.bob.position.y - self.pivot.position.y, 'height')
        reward(-0.001 * self.motor.speed ** 2, 'effort')
        if step_num + 1 >= 300:
            truncate()

    def get_observation(self, out):
        angle = self.motor.angle
        out[0] = math.sin(angle)
        out[1] = math.cos(angle)
