"""Searches for good training settings of a scene with Optuna, each trial a run of `qorv train`.

Usage: tune.py SETTINGS_JSON

SETTINGS_JSON holds "qorv" (the qorv executable), "scene", "scene_name" (the entry name of the
best-settings file), "algo" (ppo or sac), "trials" (trials to run now), "steps" (each trial's
budget), "jobs" (trials side by side), "storage" (an Optuna storage URL), "study" (the study's
name), "folder" (where the trials' runs and the best-settings file go), "python" (the
interpreter of the trials), "seed" and "base_file" (the scene's own settings file, which every
trial starts from; empty when there is none).

Prints a line when a trial starts and when it ends, then a table of the study's trials, and
writes the best settings as a settings file. SIGTERM and SIGINT stop the running trials (each
saves its model), keep the study and still print the table; the exit code is then 0, the caller
knows it stopped them. When every trial of this run failed, the exit code is 3.
"""

import collections
import json
import os
import re
import signal
import subprocess
import sys
import threading

SETTINGS = json.loads(sys.argv[1])

try:
    import optuna
except ImportError:
    sys.stderr.write("Optuna is not installed for %s: install it with "
                     "'%s -m pip install optuna==5.1.0' (or run scripts/install.sh)\n"
                     % (SETTINGS["python"], SETTINGS["python"]))
    sys.exit(1)

# What `qorv train` prints after each evaluation.
EVALUATION = re.compile(r"^evaluation at step (\d+): return (\S+) ")
# Evaluations per trial: what the pruner compares trials on.
EVALUATIONS = 5
EVALUATION_EPISODES = 5
# The exit code when every trial of this run failed.
EVERY_TRIAL_FAILED = 3
# Lines of a trial's output kept to explain its failure.
TAIL_LINES = 15

stopping = threading.Event()
running = set()
# Reentrant: the signal handler takes it on the main thread, which may hold it already.
running_lock = threading.RLock()
print_lock = threading.Lock()


def say(text):
    with print_lock:
        print(text, flush=True)


def stop(signum, frame):
    stopping.set()
    with running_lock:
        for child in running:
            child.send_signal(signal.SIGTERM)


class Stopped(Exception):
    """The trial was stopped from outside; it does not count as a result."""


def sample(trial, algo):
    """A small space around the defaults, inside every key's allowed range."""
    params = {"learning_rate": trial.suggest_float("learning_rate", 1e-5, 1e-2, log=True)}
    if algo == "ppo":
        params["n_steps"] = trial.suggest_categorical("n_steps", [16, 32, 64, 128, 256, 512])
        params["batch_size"] = trial.suggest_categorical("batch_size", [32, 64, 128, 256])
        params["n_epochs"] = trial.suggest_categorical("n_epochs", [3, 5, 10, 20])
        params["gamma"] = trial.suggest_categorical("gamma", [0.95, 0.98, 0.99, 0.995, 0.999])
        params["gae_lambda"] = trial.suggest_categorical("gae_lambda", [0.8, 0.9, 0.95, 0.98, 1.0])
        params["clip_range"] = trial.suggest_categorical("clip_range", [0.1, 0.2, 0.3])
        params["ent_coef"] = trial.suggest_float("ent_coef", 1e-8, 0.1, log=True)
    else:
        params["batch_size"] = trial.suggest_categorical("batch_size", [64, 128, 256, 512])
        params["tau"] = trial.suggest_categorical("tau", [0.001, 0.005, 0.01, 0.02, 0.05])
        params["gamma"] = trial.suggest_categorical("gamma", [0.95, 0.98, 0.99, 0.995, 0.999])
        # As many gradient steps as steps taken between updates.
        params["train_freq"] = trial.suggest_categorical("train_freq", [1, 4, 8, 16])
        params["gradient_steps"] = params["train_freq"]
    size = trial.suggest_categorical("net_arch", ["small", "medium"])
    params["net_arch"] = {"small": [64, 64], "medium": [256, 256]}[size]
    return params


def text_of(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float) and value.is_integer() and abs(value) < 1e15:
        return str(int(value))
    if isinstance(value, list):
        return "[" + ", ".join(str(v) for v in value) + "]"
    if isinstance(value, float):
        return "%.6g" % value
    return str(value)


def described(params):
    return ", ".join("%s=%s" % (key, text_of(value)) for key, value in params.items())


def objective(trial):
    if stopping.is_set():
        trial.set_user_attr("stopped", True)
        raise Stopped()
    params = sample(trial, SETTINGS["algo"])
    trial.set_user_attr("settings", {k: text_of(v) for k, v in params.items()})
    folder = os.path.join(SETTINGS["folder"], "trial-%d" % trial.number)
    every = max(1, SETTINGS["steps"] // EVALUATIONS)
    command = [SETTINGS["qorv"], "train", SETTINGS["scene"], "--algo", SETTINGS["algo"],
               "--steps", str(SETTINGS["steps"]), "--eval-every", str(every),
               "--eval-episodes", str(EVALUATION_EPISODES), "--checkpoint-every", "0",
               "--python", SETTINGS["python"], "--seed", str(SETTINGS["seed"] + trial.number),
               "--out", folder]
    for key, value in params.items():
        command += ["--set", "%s=%s" % (key, text_of(value))]
    say("trial %d: %s" % (trial.number, described(params)))
    # A session of its own: a Ctrl+C in the terminal reaches this program, which stops the
    # trials in order, not every process at once.
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, text=True, errors="replace",
                             start_new_session=True)
    with running_lock:
        running.add(child)
        if stopping.is_set():
            child.send_signal(signal.SIGTERM)
    tail = collections.deque(maxlen=TAIL_LINES)
    last = None
    evaluations = 0
    pruned_at = None
    try:
        for line in child.stdout:
            tail.append(line.rstrip("\n"))
            match = EVALUATION.match(line)
            if not match or pruned_at is not None:
                continue
            step, mean = int(match.group(1)), float(match.group(2))
            last = mean
            evaluations += 1
            # Trials are compared evaluation by evaluation, whatever steps they fell on.
            trial.report(mean, evaluations)
            if trial.should_prune():
                pruned_at = step
                child.send_signal(signal.SIGTERM)
        child.wait()
    finally:
        with running_lock:
            running.discard(child)
    if stopping.is_set():
        trial.set_user_attr("stopped", True)
        raise Stopped()
    if pruned_at is not None:
        trial.set_user_attr("pruned_at", pruned_at)
        raise optuna.TrialPruned()
    if child.returncode != 0 or last is None:
        problem = ("qorv train ended with code %d" % child.returncode if child.returncode
                   else "qorv train reported no evaluation")
        trial.set_user_attr("error", problem)
        trial.set_user_attr("output", list(tail))
        raise RuntimeError(problem)
    # The last evaluation: what the settings reach with the whole budget.
    return last


def value_text(value):
    return "-" if value is None else "%.2f" % value


def trial_ended(study, trial):
    if stopping.is_set():
        study.stop()
    state = trial.state
    if state == optuna.trial.TrialState.COMPLETE:
        outcome = "return %s" % value_text(trial.value)
    elif state == optuna.trial.TrialState.PRUNED:
        outcome = "pruned at step %s (return %s)" % (
            trial.user_attrs.get("pruned_at", "?"),
            value_text(trial.intermediate_values[trial.last_step]
                       if trial.last_step is not None else None))
    elif trial.user_attrs.get("stopped"):
        outcome = "stopped"
    else:
        outcome = "failed (%s)" % trial.user_attrs.get("error", "an error in the tuning program")
    try:
        best = study.best_trial
        best_text = "best so far %s (trial %d)" % (value_text(best.value), best.number)
    except ValueError:
        best_text = "no trial completed yet"
    # A failed run's last lines, which name what went wrong (a script's file and line).
    output = "".join("\n    " + line for line in trial.user_attrs.get("output", []))
    say("trial %d ended: %s; %s%s" % (trial.number, outcome, best_text, output))


def state_of(trial):
    if trial.user_attrs.get("stopped"):
        return "stopped"
    return trial.state.name.lower()


def print_table(study):
    rows = [("trial", "state", "return", "settings")]
    for trial in study.get_trials(deepcopy=False):
        value = trial.value
        if value is None and trial.last_step is not None:
            value = trial.intermediate_values[trial.last_step]
        settings = trial.user_attrs.get("settings", {})
        rows.append((str(trial.number), state_of(trial), value_text(value),
                     ", ".join("%s=%s" % item for item in settings.items())))
    widths = [max(len(row[i]) for row in rows) for i in range(3)]
    with print_lock:
        for row in rows:
            print("  ".join(cell.ljust(widths[i]) for i, cell in enumerate(row[:3])) + "  "
                  + row[3])
        sys.stdout.flush()


def base_entry():
    """The entry the trials took from the scene's own settings file: its name's, else default."""
    if not SETTINGS["base_file"]:
        return {}
    import yaml
    try:
        with open(SETTINGS["base_file"], encoding="utf-8") as file:
            root = yaml.safe_load(file)
    except (OSError, yaml.YAMLError):
        return {}
    if not isinstance(root, dict):
        return {}
    entry = root.get(SETTINGS["scene_name"], root.get("default"))
    return entry if isinstance(entry, dict) else {}


def write_best(study):
    try:
        best = study.best_trial
    except ValueError:
        say("No trial completed: no best settings written")
        return
    path = os.path.join(SETTINGS["folder"], "%s-%s-best.yml" % (SETTINGS["scene_name"],
                                                                SETTINGS["algo"]))
    lines = ["# The best of study %s: trial %d, mean evaluation return %s after %d steps."
             % (study.study_name, best.number, value_text(best.value), SETTINGS["steps"]),
             "%s:" % json.dumps(SETTINGS["scene_name"])]
    # The scene's own settings were under every trial, so they are part of what was found.
    chosen = best.user_attrs["settings"]
    entry = {key: text_of(value) for key, value in base_entry().items() if key not in chosen}
    entry.update(chosen)
    for key, value in entry.items():
        # Numbers bare; the rest quoted, as a YAML reader takes a bare [64, 64] for a list.
        bare = re.fullmatch(r"-?[0-9.e+-]+", value)
        lines.append("  %s: %s" % (key, value if bare else json.dumps(value)))
    temporary = path + ".part"
    with open(temporary, "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")
    os.replace(temporary, path)
    say("Best: trial %d, return %s: %s" % (best.number, value_text(best.value), path))


def main():
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)
    os.makedirs(SETTINGS["folder"], exist_ok=True)
    optuna.logging.set_verbosity(optuna.logging.ERROR)
    storage = SETTINGS["storage"]
    study = optuna.create_study(study_name=SETTINGS["study"], storage=storage,
                                direction="maximize", load_if_exists=True,
                                sampler=optuna.samplers.TPESampler(seed=SETTINGS["seed"]))
    done = len(study.get_trials(deepcopy=False))
    # Seeded anew after the trials already held, so a continued study does not draw its first
    # random settings again.
    study.sampler = optuna.samplers.TPESampler(seed=SETTINGS["seed"] + done)
    # The first evaluation of a trial is never pruned on: every run starts out poor.
    study.pruner = optuna.pruners.MedianPruner(n_startup_trials=3, n_warmup_steps=2)
    say("Study %s: %d trials so far, %s" % (SETTINGS["study"], done, storage))
    study.optimize(objective, n_trials=SETTINGS["trials"], n_jobs=SETTINGS["jobs"],
                   catch=(Stopped, RuntimeError), callbacks=[trial_ended])
    print_table(study)
    write_best(study)
    ran = [t for t in study.get_trials(deepcopy=False) if t.number >= done]
    # Every trial of this run failed: the scene or the settings are at fault, not the luck.
    if ran and all(t.state == optuna.trial.TrialState.FAIL and not t.user_attrs.get("stopped")
                   for t in ran):
        sys.exit(EVERY_TRIAL_FAILED)


main()
