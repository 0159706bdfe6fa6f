class Pendulum(BaseEnv):
    """Swing the pendulum up: its motor is too weak to lift it straight, so it has to rock."""

    def step(self, action, step_num):
        # Height of the bob above the pivot: -1 hanging down, 1 upright.
        reward(self.bob.position.y - self.pivot.position.y, 'height')
        reward(-0.01 * self.motor.speed ** 2, 'effort')
        if step_num + 1 >= 300:
            truncate()
