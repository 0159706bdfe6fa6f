def make_env(config=None):
    """Creates the environment from a config dict, as Ray's RLlib and other launchers do.

    "render_mode" chooses the rendering (none by default); "max_episode_steps" ends every
    episode after that many steps by truncation (no limit of its own by default).
    """
    config = dict(config or {})
    max_steps = config.get("max_episode_steps")
    if max_steps is not None and (isinstance(max_steps, bool) or not isinstance(max_steps, int)
                                  or max_steps < 1):
        raise ValueError("max_episode_steps must be a positive whole number, not %r" % (max_steps,))
    env = '<ENVCLASS>'(config)
    if max_steps is not None:
        env = TimeLimit(env, max_episode_steps=max_steps)
    return env
