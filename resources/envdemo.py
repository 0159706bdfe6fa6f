

if __name__ == "__main__":
    import signal

    import pygame

    # Closing the window posts pygame's quit event; SIGTERM ends the demonstration the same
    # way, so the window is closed properly either way.
    running = True

    def stop(signum, frame):
        global running
        running = False

    signal.signal(signal.SIGTERM, stop)
    env = '<CLSNAME>'BaseEnv(render_mode="human")
    env.reset()
    try:
        while running:
            action = env.action_space.sample()
            obs, reward, terminated, truncated, info = env.step(action)
            env.render()
            if any(event.type == pygame.QUIT for event in pygame.event.get()):
                running = False
            if terminated:
                running = False
    finally:
        env.close()
