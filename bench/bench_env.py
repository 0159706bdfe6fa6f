"""Steps per second of the generated environment against a bare loop and a hand-written one.

Usage: bench_env.py PARENT_DIR PACKAGE MODULE CLASS_PREFIX TRAINING_MODULE [STEPS] [PPO_STEPS]

The generated environment is the exported package's flat environment, <prefix>FlatEnv of
base/<module>.py, which writes no record stream; the package's top-level environment is timed
too. The training module is the same scene as the editor trains it: it writes every reset and
step to standard output, which this process points at /dev/null before importing it. All loops
step the same pre-drawn actions, so they do the same physics, in interleaved rounds of STEPS
steps, so that a change of the machine's load hits them alike; the figures are medians over
the rounds, and each ratio is the median of its per-round ratios.

Then stable-baselines3's PPO (MlpPolicy, n_steps 2048, one torch thread) trains PPO_STEPS steps
(default 4096; 0 skips it) on the generated environment, the training variant and the
hand-written one, interleaved twice, to show what the environment's speed is worth end to end.
"""

import importlib
import importlib.util
import os
import statistics
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_env_handwritten import HandWrittenEnv, build_world  # noqa: E402

ROUNDS = 25
PPO_ROUNDS = 2


def actions_for(count, steps):
    return np.random.default_rng(0).uniform(-1.0, 1.0, size=(steps, count)).astype(np.float32)


def time_env(env, actions):
    env.reset(seed=0)
    step = env.step
    start = time.perf_counter()
    for action in actions:
        step(action)
    return len(actions) / (time.perf_counter() - start)


def time_bare(actions):
    """world.Step alone, the same actions applied inline, so the bodies do not fall asleep."""
    world, _, carts, joints = build_world()
    start = time.perf_counter()
    for action in actions.tolist():
        for cart, value in zip(carts, action):
            cart.ApplyForceToCenter((10.0 * value, 0.0), True)
        for joint, value in zip(joints, action[3:]):
            joint.motorSpeed = 2.0 * value
        world.Step(1.0 / 60.0, 30, 20)
    return len(actions) / (time.perf_counter() - start)


def import_training_module(path, out):
    """Imports the training module with its records going to /dev/null; returns its flat class.

    The module takes standard output over when imported; what it leaves there goes to standard
    error, so the results are printed to `out`, a copy of the original standard output.
    """
    sys.stdout.flush()
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    os.close(devnull)
    spec = importlib.util.spec_from_file_location("training_module", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    sys.stdout = out
    return module.DummyFlatEnv


def time_ppo(env, steps):
    from stable_baselines3 import PPO
    model = PPO("MlpPolicy", env, n_steps=2048, seed=0, device="cpu", verbose=0)
    start = time.perf_counter()
    model.learn(total_timesteps=steps)
    return steps / (time.perf_counter() - start)


def main():
    parent, package, module, prefix, training_module = sys.argv[1:6]
    steps = int(sys.argv[6]) if len(sys.argv) > 6 else 5000
    ppo_steps = int(sys.argv[7]) if len(sys.argv) > 7 else 4096
    out = os.fdopen(os.dup(1), "w", buffering=1)
    sys.path.insert(0, parent)
    generated_class = getattr(importlib.import_module(f"{package}.base.{module}"), f"{prefix}FlatEnv")
    top_level_class = getattr(importlib.import_module(f"{package}.{module}"), f"{prefix}Env")
    training_class = import_training_module(training_module, out)
    envs = {
        "generated": generated_class(),
        "top_level": top_level_class(),
        "training": training_class(render_mode=None),
        "handwritten": HandWrittenEnv(),
    }
    for env in envs.values():
        assert env.action_space.shape == envs["handwritten"].action_space.shape
        assert env.observation_space.shape == envs["handwritten"].observation_space.shape
    actions = actions_for(envs["handwritten"].action_space.shape[0], steps)

    rates = {name: [] for name in [*envs, "bare"]}
    for _ in range(ROUNDS):
        for name, env in envs.items():
            rates[name].append(time_env(env, actions))
        rates["bare"].append(time_bare(actions))
    median = {name: statistics.median(values) for name, values in rates.items()}

    def ratio(a, b):
        return statistics.median(x / y for x, y in zip(rates[a], rates[b]))

    print(f"steps per second, median of {ROUNDS} interleaved rounds of {steps} steps", file=out)
    print(f"  generated environment:        {median['generated']:10.0f}", file=out)
    print(f"  package's top-level env:      {median['top_level']:10.0f}", file=out)
    print(f"  training variant, records:    {median['training']:10.0f}", file=out)
    print(f"  hand-written environment:     {median['handwritten']:10.0f}", file=out)
    print(f"  bare world.Step loop:         {median['bare']:10.0f}  (actions applied inline)", file=out)
    print(f"generated / bare loop:    {ratio('generated', 'bare'):.3f}  (target >= 0.75)", file=out)
    print(f"training / generated:     {ratio('training', 'generated'):.3f}  (target >= 0.75)", file=out)
    print(f"generated / hand-written: {ratio('generated', 'handwritten'):.3f}", file=out)
    print(f"top-level / hand-written: {ratio('top_level', 'handwritten'):.3f}", file=out)

    if ppo_steps <= 0:
        return
    import torch
    torch.set_num_threads(1)
    # The same environment objects: only the first training environment that resets writes records.
    ppo = {name: [] for name in ("generated", "training", "handwritten")}
    for _ in range(PPO_ROUNDS):
        for name, values in ppo.items():
            values.append(time_ppo(envs[name], ppo_steps))
    print(f"PPO training, steps per second, median of {PPO_ROUNDS} interleaved runs of {ppo_steps} steps"
          " (MlpPolicy, n_steps 2048, one torch thread)", file=out)
    for name, label in (("generated", "generated environment"), ("training", "training variant, records"),
                        ("handwritten", "hand-written environment")):
        print(f"  {label + ':':30s}{statistics.median(ppo[name]):10.0f}", file=out)


if __name__ == "__main__":
    main()
