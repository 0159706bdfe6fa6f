class CartPole(BaseEnv):
    """Balance the pole: a point for every step it stands while the cart stays on the track.

    The pole's mass and starting lean are drawn anew at every reset (the scene randomises them).
    Goal: a mean return of 500, the most an episode can give (it is cut at 500 steps).
    """

    def step(self, action, step_num):
        reward(1, 'alive')
        if abs(self.hinge.angle) > 0.25 or abs(self.cart.position.x) > 3.0:
            terminate()
        if step_num + 1 >= 500:
            truncate()
