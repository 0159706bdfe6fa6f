"""'<ENVCLASS>', exported from Qorv with the scene's script: rewards, termination and the
script's own spaces are those of the script, merged into base/'<FILENAME>'.py."""

from gymnasium.wrappers import TimeLimit

from .base.'<FILENAME>' import '<CLSNAME>'BaseEnv, '<CLSNAME>'FlatEnv


class '<ENVCLASS>'('<CLSNAME>'FlatEnv):
    pass


'<MAKE_ENV>'


if __name__ == "__main__":
    env = '<ENVCLASS>'(render_mode="human")
    obs, info = env.reset()
    running = True
    while running:
        action = env.action_space.sample()
        obs, reward, terminated, truncated, info = env.step(action)
        env.render()
        if terminated or truncated:
            running = False
