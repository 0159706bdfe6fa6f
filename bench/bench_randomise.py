"""Steps and resets per second of a scene with every quantity randomised against the same scene
without ranges.

Usage: bench_randomise.py PARENT_DIR [STEPS] [RESETS]

PARENT_DIR holds two exported packages of the same scene, plain and randomised (each with the
module bench_scene and the class prefix BenchScene). Both flat environments step the same
pre-drawn actions and reset the same number of times, in interleaved rounds, so that a change of
the machine's load hits them alike; the figures are medians over the rounds, the ratios medians
of the per-round ratios.
"""

import importlib
import statistics
import sys
import time

import numpy as np

ROUNDS = 15


def load(name):
    return importlib.import_module(f"{name}.base.bench_scene").BenchSceneFlatEnv()


def time_steps(env, actions):
    env.reset(seed=0)
    step = env.step
    start = time.perf_counter()
    for action in actions:
        step(action)
    return len(actions) / (time.perf_counter() - start)


def time_resets(env, count):
    env.reset(seed=0)
    reset = env.reset
    start = time.perf_counter()
    for _ in range(count):
        reset()
    return count / (time.perf_counter() - start)


def main():
    parent = sys.argv[1]
    steps = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    resets = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    sys.path.insert(0, parent)
    envs = {"plain": load("plain"), "randomised": load("randomised")}
    assert envs["plain"].action_space.shape == envs["randomised"].action_space.shape
    drawn = envs["randomised"].reset(seed=0)[1]["randomised"]
    actions = np.random.default_rng(0).uniform(
        -1.0, 1.0, size=(steps, envs["plain"].action_space.shape[0])).astype(np.float32)

    step_rates = {name: [] for name in envs}
    reset_rates = {name: [] for name in envs}
    for _ in range(ROUNDS):
        for name, env in envs.items():
            step_rates[name].append(time_steps(env, actions))
            reset_rates[name].append(time_resets(env, resets))

    def median(rates, name):
        return statistics.median(rates[name])

    def ratio(rates):
        return statistics.median(r / p for r, p in zip(rates["randomised"], rates["plain"]))

    print(f"{len(drawn)} quantities drawn at every reset")
    print(f"steps per second, median of {ROUNDS} interleaved rounds of {steps} steps")
    print(f"  without ranges:   {median(step_rates, 'plain'):10.0f}")
    print(f"  every quantity:   {median(step_rates, 'randomised'):10.0f}")
    print(f"  ratio:            {ratio(step_rates):10.3f}  (goal: at least 0.95)")
    print(f"resets per second, median of {ROUNDS} rounds of {resets} resets")
    print(f"  without ranges:   {median(reset_rates, 'plain'):10.0f}"
          f"  ({1e6 / median(reset_rates, 'plain'):.0f} us per reset)")
    print(f"  every quantity:   {median(reset_rates, 'randomised'):10.0f}"
          f"  ({1e6 / median(reset_rates, 'randomised'):.0f} us per reset)")
    print(f"  ratio:            {ratio(reset_rates):10.3f}")


main()
