"""'<CLSNAME>'Env, exported from Qorv with the scene's script: rewards, termination and the
script's own spaces are those of the script, merged into base/'<FILENAME>'.py."""

from gymnasium.wrappers import TimeLimit

from .base.'<FILENAME>' import '<CLSNAME>'BaseEnv, '<CLSNAME>'FlatEnv


class '<CLSNAME>'Env('<CLSNAME>'FlatEnv):
    pass


def make_env(config=None):
    """Creates the environment from a config dict, as Ray's RLlib and other launchers do.

    "render_mode" chooses the rendering (none by default); "max_episode_steps" ends every
    episode after that many steps by truncation (no limit but the script's by default).
    """
    config = dict(config or {})
    max_steps = config.get("max_episode_steps")
    if max_steps is not None and (isinstance(max_steps, bool) or not isinstance(max_steps, int)
                                  or max_steps < 1):
        raise ValueError("max_episode_steps must be a positive whole number, not %r" % (max_steps,))
    env = '<CLSNAME>'Env(config)
    if max_steps is not None:
        env = TimeLimit(env, max_episode_steps=max_steps)
    return env


if __name__ == "__main__":
    env = '<CLSNAME>'Env(render_mode="human")
    obs, info = env.reset()
    running = True
    while running:
        action = env.action_space.sample()
        obs, reward, terminated, truncated, info = env.step(action)
        env.render()
        if terminated or truncated:
            running = False
