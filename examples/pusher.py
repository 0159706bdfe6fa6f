class Pusher(BaseEnv):
    """Push the crate onto the target: the pusher moves it only by touching it.

    Each step pays the crate's progress towards the target's centre, scaled so that the whole
    way is worth 10, and a little while the two touch; the crate resting wholly on the target
    gives 10 more and ends the episode. The pusher and the crate start at places drawn anew
    every episode (the scene randomises them).
    Goal: a mean return of at least 18, reached only when nearly every crate arrives.
    """

    def reset(self):
        self.distance = self.offset()
        self.start = max(self.distance, 0.5)

    def offset(self):
        return abs(self.crate.position.x - self.target.position.x)

    def step(self, action, step_num):
        distance = self.offset()
        reward(10 * (self.distance - distance) / self.start, 'progress')
        self.distance = distance
        if collided(self.pusher, self.crate):
            reward(0.01, 'contact')
        if distance < 0.2 and abs(self.crate.linearVelocity.x) < 0.05:
            reward(10, 'delivered')
            terminate()
        if step_num + 1 >= 400:
            truncate()
