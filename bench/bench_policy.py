"""Speed of an exported policy: make_policy() (onnxruntime) against model.predict (torch) in the
same process, one observation at a time and in batches of 1,000.

Usage: bench_policy.py train ROOT MODEL   (trains the brief model on ROOT/train/cartpole.py)
       bench_policy.py measure ROOT MODEL (ROOT/cart is the package exported with its policy)
"""
import statistics
import sys
import time

import numpy as np


def train(root, model_path):
    from stable_baselines3 import PPO
    sys.path.insert(0, root)
    from train.cartpole import make_env
    PPO("MlpPolicy", make_env({"max_episode_steps": 500}), n_steps=512, seed=0,
        device="cpu").learn(1024).save(model_path)


def observations_of(make_env, policy, count):
    env = make_env({"max_episode_steps": 500})
    observations, episode = [], 0
    while len(observations) < count:
        observation, _ = env.reset(seed=episode)
        episode += 1
        for _ in range(500):
            observations.append(observation)
            observation, _, terminated, truncated, _ = env.step(policy(observation))
            if terminated or truncated or len(observations) >= count:
                break
    return np.stack(observations)


def per_call(act, observations):
    start = time.perf_counter()
    for observation in observations:
        act(observation)
    return (time.perf_counter() - start) / len(observations)


def per_batch(act, batch, repeats):
    start = time.perf_counter()
    for _ in range(repeats):
        act(batch)
    return (time.perf_counter() - start) / repeats


def measure(root, model_path):
    import torch
    from stable_baselines3 import PPO
    sys.path.insert(0, root)
    from cart.cartpole import make_env
    from cart.policy import make_policy
    # One thread each, so that neither side wins by taking the other core.
    torch.set_num_threads(1)
    policy = make_policy(threads=1)
    model = PPO.load(model_path, device="cpu")

    def predict(observation):
        return model.predict(observation, deterministic=True)[0]

    observations = observations_of(make_env, policy, 2000)
    single = observations[:500]
    batch = observations[:1000]
    assert np.max(np.abs(policy(batch) - predict(batch))) <= 1e-5
    for act in (policy, predict):  # warm both up
        per_call(act, single[:50])
        per_batch(act, batch, 3)

    rounds = 9
    single_onnx, single_torch, batch_onnx, batch_torch = [], [], [], []
    for _ in range(rounds):  # interleaved, so that the machine's other load hits both alike
        single_onnx.append(per_call(policy, single))
        single_torch.append(per_call(predict, single))
        batch_onnx.append(per_batch(policy, batch, 20))
        batch_torch.append(per_batch(predict, batch, 20))
    s_onnx, s_torch = statistics.median(single_onnx), statistics.median(single_torch)
    b_onnx, b_torch = statistics.median(batch_onnx), statistics.median(batch_torch)
    ratios_single = statistics.median(t / o for o, t in zip(single_onnx, single_torch))
    ratios_batch = statistics.median(t / o for o, t in zip(batch_onnx, batch_torch))
    print("single observation: make_policy %.1f us, model.predict %.1f us; "
          "make_policy is %.2fx as fast" % (s_onnx * 1e6, s_torch * 1e6, ratios_single))
    print("batch of 1,000: make_policy %.0f obs/s, model.predict %.0f obs/s; "
          "make_policy is %.2fx as fast" % (1000 / b_onnx, 1000 / b_torch, ratios_batch))
    print("(medians of %d interleaved rounds; one thread each)" % rounds)


if __name__ == "__main__":
    {"train": train, "measure": measure}[sys.argv[1]](sys.argv[2], sys.argv[3])
