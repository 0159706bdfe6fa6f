"""Trains RLlib's PPO on an exported Qorv package, on a local Ray instance or an existing cluster.

Usage: train_rllib.py SETTINGS_JSON

SETTINGS_JSON holds "parent" (the folder holding the package folder), "package", "module" (the
export's file name), "steps", "runners" (environment runners), "threads" (torch threads of each
process; 0: torch's choice), "seed" (null: none), "address"
(null: start a local instance), "temp" (a short folder for a local instance's session files)
and "checkpoint" (the folder the trained algorithm is saved to).

Reports on standard output, one line each, the markers every Qorv training program writes:
"<<NAME>>" and a JSON object. RAY once connected, ITERATION after every training iteration,
CHECKPOINT once saved, and ERROR (with the "stage" that failed and a "message") before exiting
with code 1. SIGTERM and SIGINT end the training after the current iteration; the checkpoint is
still saved.
"""

import json
import os
import sys

SETTINGS = json.loads(sys.argv[1])
# Set before torch or Ray start: each process sizes its thread pool once, at import.
THREAD_VARS = {name: str(SETTINGS["threads"]) for name in ("OMP_NUM_THREADS", "MKL_NUM_THREADS")
               if SETTINGS["threads"] > 0}
os.environ.update(THREAD_VARS)
# Nothing may leave the machine uninvited: no usage report.
os.environ["RAY_USAGE_STATS_ENABLED"] = "0"

import importlib
import importlib.util
import math
import re
import signal
import socket
import time
import traceback

# The mean return is taken over this many of the last finished episodes.
RETURN_WINDOW = 10
# How long a named cluster may take to answer a plain connection before it counts as unreachable.
CONNECT_TIMEOUT_S = 10
# How long Ray's processes may take to end after its shutdown before they are killed.
SHUTDOWN_TIMEOUT_S = 10

stop_requested = False


def report(name, **fields):
    sys.stdout.write("<<%s>>%s\n" % (name, json.dumps(fields)))
    sys.stdout.flush()


def summary(error):
    """The line that says what went wrong: for an error a Ray worker raised, the worker's own
    exception line rather than Ray's account of the actor's death."""
    lines = [line.strip() for line in str(error).splitlines() if line.strip()]
    if not lines:
        return type(error).__name__
    causes = [line for line in lines
              if re.match(r"^[A-Za-z_][\w.]*(Error|Exception|Exit|Interrupt)\b.*:", line)]
    if causes:
        return causes[-1][:500]
    # An OSError's text says what happened; another's needs its name (KeyError: 'x').
    return (lines[0] if isinstance(error, OSError) else f"{type(error).__name__}: {lines[0]}")[:500]


def fail(stage, error):
    traceback.print_exc()
    report("ERROR", stage=stage, message=summary(error))
    sys.exit(1)


def request_stop(signum, frame):
    global stop_requested
    stop_requested = True


def watch_signals():
    # Ray installs its own SIGTERM handler (an immediate exit) while it connects: this one is set
    # again afterwards.
    signal.signal(signal.SIGTERM, request_stop)
    signal.signal(signal.SIGINT, request_stop)


def env_creator(package, module):
    # Defined in the main script, so it travels to the workers by value; the package it imports
    # reaches them through the runtime environment's py_modules.
    def create(config):
        return importlib.import_module(f"{package}.{module}").make_env(config)

    return create


def host_and_port(address):
    """The host and port a cluster address names, or None for "auto" and other forms."""
    bare = address[len("ray://"):] if address.startswith("ray://") else address
    host, sep, port = bare.rpartition(":")
    if not sep or not host or not port.isdigit():
        return None
    return host.strip("[]"), int(port)


def check_reachable(address):
    # Ray retries an unanswered cluster address for minutes; a plain connection tells at once.
    target = host_and_port(address)
    if target is None:
        return
    try:
        socket.create_connection(target, timeout=CONNECT_TIMEOUT_S).close()
    except OSError as error:
        reason = error.strerror or str(error) or type(error).__name__
        raise ConnectionError(f"{target[0]}:{target[1]} does not answer ({reason})") from None


def start_ray(settings, package_dir):
    import ray

    env_vars = dict(THREAD_VARS, RAY_USAGE_STATS_ENABLED="0")
    runtime_env = {"py_modules": [package_dir], "env_vars": env_vars}
    address = settings["address"]
    if address:
        if address.startswith("ray://") and importlib.util.find_spec("grpc") is None:
            raise ConnectionError("a ray:// address needs Ray's client, which is not installed "
                                  "(pip install \"ray[client]\" in this interpreter's environment)")
        check_reachable(address)
        ray.init(address=address, runtime_env=runtime_env, log_to_driver=False)
    else:
        # Every runner gets a CPU of its own in Ray's accounting, also when there are fewer
        # cores than runners: otherwise the runners past the cores would wait forever.
        cpus = max(os.cpu_count() or 1, settings["runners"])
        ray.init(address="local", num_cpus=cpus, include_dashboard=False, log_to_driver=False,
                 object_store_memory=80 * 1024 * 1024, _temp_dir=settings["temp"],
                 runtime_env=runtime_env)
    return ray


def build_algorithm(settings):
    from ray.rllib.algorithms.ppo import PPOConfig
    from ray.rllib.core.rl_module.default_model_config import DefaultModelConfig
    from ray.tune.registry import register_env

    register_env("qorv_scene", env_creator(settings["package"], settings["module"]))
    runners = settings["runners"]
    # The built-in stable-baselines3 PPO's settings, so that the two engines train alike: updates
    # of up to 2048 steps (smaller for a smaller budget), minibatches of 64, 10 epochs, separate
    # 64-64 tanh networks for the policy and the value.
    batch = max(64 * runners, min(2048, settings["steps"]))
    batch -= batch % runners
    config = (
        PPOConfig()
        .environment("qorv_scene", env_config={"render_mode": None})
        .framework("torch")
        .env_runners(num_env_runners=runners, num_envs_per_env_runner=1,
                     rollout_fragment_length=batch // runners, num_cpus_per_env_runner=1)
        .learners(num_learners=0)
        .training(lr=3e-4, gamma=0.99, lambda_=0.95, clip_param=0.2, vf_loss_coeff=0.5,
                  entropy_coeff=0.0, grad_clip=0.5, train_batch_size_per_learner=batch,
                  minibatch_size=64, num_epochs=10)
        .rl_module(model_config=DefaultModelConfig(fcnet_hiddens=[64, 64],
                                                   fcnet_activation="tanh",
                                                   vf_share_layers=False))
        .reporting(metrics_num_episodes_for_smoothing=RETURN_WINDOW)
        # A runner that cannot start is an error to report, not one to train without.
        .fault_tolerance(restart_failed_env_runners=False)
    )
    if settings["seed"] is not None:
        config = config.debugging(seed=settings["seed"])
    return config.build_algo()


def process_start(pid):
    """The start time of a live process (zombies count as gone), or None."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            text = stat.read()
    except OSError:
        return None
    fields = text[text.rfind(b")") + 2:].split()
    return None if fields[0] == b"Z" else fields[19]


def descendants():
    """The processes descending from this one, Ray's own and its workers', with their start
    times (so that a number the system hands out again is not taken for one of them)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                text = stat.read()
        except OSError:
            continue
        fields = text[text.rfind(b")") + 2:].split()
        children.setdefault(int(fields[1]), []).append(int(entry))
    found = list(children.get(os.getpid(), []))
    index = 0
    while index < len(found):
        found.extend(children.get(found[index], []))
        index += 1
    return {pid: start for pid in found if (start := process_start(pid)) is not None}


def wait_gone(processes, timeout):
    """Waits until Ray's processes have ended after its shutdown, so that none outlives the run;
    kills those left at the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        for pid in processes:
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
        left = {pid: start for pid, start in processes.items() if process_start(pid) == start}
        if not left or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


def number(value):
    try:
        value = float(value)
    except (TypeError, ValueError):
        return None
    return value if math.isfinite(value) else None


def train(algo, steps):
    started = time.monotonic()
    sampled = 0
    while sampled < steps and not stop_requested:
        result = algo.train()
        runners = result.get("env_runners", {})
        sampled = int(runners.get("num_env_steps_sampled_lifetime", sampled))
        episodes = int(runners.get("num_episodes_lifetime", 0))
        report("ITERATION", steps=sampled, episodes=episodes,
               mean_return=number(runners.get("episode_return_mean")),
               window=min(episodes, RETURN_WINDOW), seconds=time.monotonic() - started)


def main():
    settings = SETTINGS
    package_dir = os.path.join(settings["parent"], settings["package"])
    sys.path.insert(0, settings["parent"])
    watch_signals()
    import torch

    if settings["threads"] > 0:
        torch.set_num_threads(settings["threads"])

    stage = "Connecting to Ray at " + settings["address"] if settings["address"] else "Starting Ray"
    try:
        ray = start_ray(settings, package_dir)
    except Exception as error:
        fail(stage, error)
    try:
        watch_signals()
        resources = ray.cluster_resources()
        report("RAY", address=settings["address"] or "local", cpus=int(resources.get("CPU", 0)),
               nodes=len([node for node in ray.nodes() if node.get("Alive")]))
        try:
            algo = build_algorithm(settings)
        except Exception as error:
            fail("Building PPO", error)
        try:
            train(algo, settings["steps"])
        except Exception as error:
            fail("Training", error)
        try:
            path = algo.save_to_path(settings["checkpoint"])
        except Exception as error:
            fail("Saving the checkpoint", error)
        report("CHECKPOINT", path=str(path), stopped=stop_requested)
        algo.stop()
    finally:
        processes = descendants()
        ray.shutdown()
        wait_gone(processes, SHUTDOWN_TIMEOUT_S)


if __name__ == "__main__":
    main()
