class Crawler(BaseEnv):
    """Crawl forward on two legs with three motors: hip, shoulder and knee.

    Each step pays ten times the metres the torso moved forward; tipping the torso over ends the
    episode. The legs start swinging each their own way (the scene randomises them).
    Goal: a mean return of at least 30, three metres in the 500 steps of an episode.
    """

    def reset(self):
        self.x = self.torso.position.x

    def step(self, action, step_num):
        x = self.torso.position.x
        reward(10 * (x - self.x), 'forward')
        self.x = x
        if abs(self.torso.angle) > 1.2:
            terminate()
        if step_num + 1 >= 500:
            truncate()
