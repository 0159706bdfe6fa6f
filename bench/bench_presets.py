"""Steps and wall time for each example to reach its goal, trained with its preset (the settings
file examples/<name>.yml) and with stable-baselines3's defaults on one environment, in the same
run.

Usage: bench_presets.py [--examples NAME,...] [--minutes M] [--seed S] [--qorv PATH]

Run it with the repository's .venv Python. Each example is exported with `qorv export` (default
build/qorv) into a temporary folder; then each of its two trainings runs in a process of its own,
the preset first, each stopped at its goal or after M minutes (default 10) of training. Every
10,000 steps (2,000 for the cart-pole) the policy plays the same ten episodes (seeds 1000 to
1009, deterministic actions); the goal is reached when their mean return reaches the example's
threshold. The time of these evaluations is left out of the wall time. The ratios are
defaults / preset; a training that does not reach its goal gives a bound (">").
"""

import argparse
import importlib
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Each example's goal: the mean return its script's docstring names.
GOALS = {"cartpole": 500.0, "pendulum": 200.0, "lander": 100.0, "pusher": 18.0, "crawler": 30.0}

# Steps between evaluations: finer for the example that learns fastest.
EVAL_EVERY = {"cartpole": 2_000}
EVAL_EVERY_DEFAULT = 10_000
EVAL_SEEDS = range(1000, 1010)

SAC_ONLY = {"buffer_size", "learning_starts", "tau", "train_freq", "gradient_steps"}


def scalar(text):
    """A YAML scalar of the settings files: a number, a boolean or a (quoted) string."""
    text = text.strip()
    if text[:1] in "\"'":
        return text[1:-1]
    if text.lower() in ("true", "false"):
        return text.lower() == "true"
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return text


def read_settings(path, entry):
    """The entry's mapping in a settings file: a top-level mapping of entries, each a mapping of
    scalars. PyYAML reads it when installed; the few lines below read the same layout without."""
    try:
        import yaml

        with open(path, encoding="utf-8") as file:
            return dict(yaml.safe_load(file)[entry])
    except ImportError:
        pass
    settings = {}
    current = None
    with open(path, encoding="utf-8") as file:
        for line in file:
            text = line.split(" #")[0].rstrip() if not line.lstrip().startswith("#") else ""
            if not text.strip():
                continue
            key, _, value = text.strip().partition(":")
            if not line[0].isspace():
                current = key
            elif current == entry:
                settings[key] = scalar(value)
    return settings


def linear(start):
    return lambda progress: progress * start


def make_kwargs(settings, algorithm):
    """The algorithm's keyword arguments for the settings, the training budget and whether to
    normalise (and how)."""
    import torch.nn as nn

    kwargs = dict(settings)
    budget = int(kwargs.pop("n_timesteps", 10**8))
    n_envs = int(kwargs.pop("n_envs", 1))
    normalize = kwargs.pop("normalize", False)
    kwargs.pop("policy", None)
    if isinstance(normalize, str):
        normalize = eval(normalize, {"dict": dict})
    elif normalize:
        normalize = {}
    for key in ("learning_rate", "clip_range"):
        value = kwargs.get(key)
        if isinstance(value, str) and value.startswith("lin_"):
            kwargs[key] = linear(float(value[4:]))
    if isinstance(kwargs.get("policy_kwargs"), str):
        kwargs["policy_kwargs"] = eval(kwargs["policy_kwargs"], {"dict": dict, "nn": nn})
    if algorithm == "sac" and isinstance(kwargs.get("train_freq"), list):
        kwargs["train_freq"] = tuple(kwargs["train_freq"])
    return kwargs, budget, n_envs, normalize


def train(name, package_dir, settings_file, minutes, seed):
    """One training to the goal; prints its figures as one JSON line."""
    import torch

    torch.set_num_threads(1)
    from stable_baselines3 import PPO, SAC
    from stable_baselines3.common.callbacks import BaseCallback
    from stable_baselines3.common.evaluation import evaluate_policy
    from stable_baselines3.common.vec_env import DummyVecEnv, VecNormalize

    sys.path.insert(0, package_dir)
    make_env = importlib.import_module(f"{name}_pkg.{name}").make_env
    settings = read_settings(settings_file, name) if settings_file else {}
    algorithm = "sac" if SAC_ONLY & set(settings) else "ppo"
    kwargs, budget, n_envs, normalize = make_kwargs(settings, algorithm)
    env = DummyVecEnv([make_env] * n_envs)
    evaluation = DummyVecEnv([make_env])
    if normalize is not False:
        env = VecNormalize(env, **normalize)
        evaluation = VecNormalize(evaluation, training=False, norm_reward=False)
    model = (SAC if algorithm == "sac" else PPO)("MlpPolicy", env, seed=seed, device="cpu",
                                                 **kwargs)
    goal = GOALS[name]
    every = EVAL_EVERY.get(name, EVAL_EVERY_DEFAULT)

    class Goal(BaseCallback):
        def __init__(self):
            super().__init__()
            self.next = every
            self.spent = 0.0
            self.start = time.perf_counter()
            self.best = -float("inf")
            self.reached = None

        def elapsed(self):
            return time.perf_counter() - self.start - self.spent

        def _on_step(self):
            if self.num_timesteps < self.next:
                return self.elapsed() < minutes * 60
            self.next += every
            paused = time.perf_counter()
            if isinstance(evaluation, VecNormalize):
                evaluation.obs_rms = env.obs_rms.copy()
            returns = []
            for episode_seed in EVAL_SEEDS:
                evaluation.seed(episode_seed)
                episode, _ = evaluate_policy(model, evaluation, n_eval_episodes=1,
                                             deterministic=True, return_episode_rewards=True,
                                             warn=False)
                returns.extend(episode)
            mean = sum(returns) / len(returns)
            self.best = max(self.best, mean)
            self.spent += time.perf_counter() - paused
            print(f"  {name} {'preset' if settings_file else 'defaults'}: {self.num_timesteps} "
                  f"steps, {self.elapsed():.0f} s, mean return {mean:.1f}", file=sys.stderr,
                  flush=True)
            if mean >= goal:
                self.reached = (self.num_timesteps, self.elapsed())
                return False
            return self.elapsed() < minutes * 60

    callback = Goal()
    model.learn(total_timesteps=budget, callback=callback)
    print(json.dumps({"reached": callback.reached, "steps": callback.num_timesteps,
                      "seconds": callback.elapsed(), "best": callback.best}), flush=True)


def export(qorv, name, parent):
    package = os.path.join(parent, f"{name}_pkg")
    subprocess.run([qorv, "export", os.path.join(ROOT, "examples", f"{name}.envscn"), "--out",
                    package], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(name, parent, settings_file, minutes, seed):
    arguments = [sys.executable, os.path.abspath(__file__), "--train", name, parent,
                 settings_file or "", str(minutes), str(seed)]
    out = subprocess.run(arguments, check=True, stdout=subprocess.PIPE, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def describe(result):
    if result["reached"]:
        steps, seconds = result["reached"]
        return f"{steps:>9,} steps {seconds:7.0f} s"
    return f"not in {result['steps']:,} steps {result['seconds']:.0f} s (best {result['best']:.1f})"


def ratio(preset, defaults, index):
    """defaults / preset for steps (0) or seconds (1); a bound when only the preset arrived."""
    if not preset["reached"]:
        return "-"
    mine = preset["reached"][index]
    if defaults["reached"]:
        return f"{defaults['reached'][index] / mine:.2f}x"
    theirs = defaults["steps"] if index == 0 else defaults["seconds"]
    return f">{theirs / mine:.2f}x"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--examples", default=",".join(GOALS))
    parser.add_argument("--minutes", type=float, default=10.0)
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--qorv", default=os.path.join(ROOT, "build", "qorv"))
    parser.add_argument("--train", nargs=5, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.train:
        name, parent, settings_file, minutes, seed = options.train
        train(name, parent, settings_file or None, float(minutes), int(seed))
        return
    with tempfile.TemporaryDirectory() as parent:
        for name in options.examples.split(","):
            export(options.qorv, name, parent)
            settings_file = os.path.join(ROOT, "examples", f"{name}.yml")
            preset = run(name, parent, settings_file, options.minutes, options.seed)
            defaults = run(name, parent, None, options.minutes, options.seed)
            print(f"{name:9} goal {GOALS[name]:g}: preset {describe(preset)}; "
                  f"defaults {describe(defaults)}; speed-up steps {ratio(preset, defaults, 0)}, "
                  f"time {ratio(preset, defaults, 1)}", flush=True)


if __name__ == "__main__":
    main()
