class Lander(BaseEnv):
    """Land the craft softly on the pad with its main engine and a turning torque."""

    def step(self, action, step_num):
        craft = self.craft
        reward(-0.01 * abs(craft.position.x - self.pad.position.x), 'distance')
        reward(-0.01 * (abs(craft.linearVelocity.y) + abs(craft.angle)), 'steady')
        if collided(self.craft, self.pad):
            reward(10.0 if abs(craft.linearVelocity.y) < 1.0 else -5.0, 'landing')
            terminate()
        elif collided(self.craft, self.ground):
            reward(-5.0, 'landing')
            terminate()
        if step_num + 1 >= 600:
            truncate()
