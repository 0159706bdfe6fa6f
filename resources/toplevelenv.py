"""'<ENVCLASS>', exported from Qorv: add rewards, termination and spaces here."""

from gymnasium.wrappers import TimeLimit

from .base.'<FILENAME>' import '<CLSNAME>'BaseEnv, '<CLSNAME>'FlatEnv


class '<ENVCLASS>'('<CLSNAME>'FlatEnv):
    def __init__(self, config=None, render_mode=None):
        super().__init__(config, render_mode=render_mode)
        self.add_observation_space(low=[], high=[])
        self.add_action_space(low=[], high=[])

    def get_obs(self):
        obs = self.default_obs()
        return obs

    def reset(self, *, seed = None, options = None):
        super().reset(seed=seed, options=options)
        return self.get_obs(), {}

    def step(self, action):
        self.apply_action(action)
        obs = self.get_obs()
        reward = 0.0
        terminated = False
        truncated = False
        info = {}
        return obs, reward, terminated, truncated, info


'<MAKE_ENV>'


if __name__ == "__main__":
    env = '<ENVCLASS>'(render_mode="human")
    obs, info = env.reset()
    running = True
    while running:
        action = env.action_space.sample()
        obs, reward, terminated, truncated, info = env.step(action)
        env.render()
        if terminated:
            running = False
