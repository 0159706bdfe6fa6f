

if __name__ == "__main__":
    env = '<CLSNAME>'BaseEnv(render_mode="human")
    env.reset()
    running = True
    while running:
        action = env.action_space.sample()
        obs, reward, terminated, truncated, info = env.step(action)
        env.render()
        if terminated:
            running = False
