# Drives the environment by hand or checks it. This fragment follows the environment module in
# the program Qorv composes, so the environment is exactly the one training builds.
#
# "try": reads one JSON command a line from standard input ({"op": "reset", "seed": S},
# {"op": "step", "action": [...]}, {"op": "check", "episodes": N, "steps": M}); the environment
# writes its records to standard output as in training, and every answer goes to standard error
# as a marker line. "check" and "precheck" run once and exit.
import json as _qorv_json
import math as _qorv_math
import time as _qorv_time
import traceback as _qorv_traceback
import warnings as _qorv_warnings

# "mode", "episodes", "steps", "flag_prefix", "script_file".
_QORV_TRY = _qorv_json.loads('<SETTINGS>')


def _qorv_number(value):
    """A float as JSON carries it: NaN and the infinities as text. Nine significant digits give
    a float32, which every observation and reward of the environment is, back exactly."""
    value = float(value)
    if _qorv_math.isfinite(value):
        return float("%.9g" % value)
    return "nan" if value != value else ("inf" if value > 0 else "-inf")


def _qorv_numbers(values):
    return [_qorv_number(value) for value in np.ravel(values)]


def _qorv_tell(name, payload):
    sys.stderr.flush()
    sys.stderr.write("<<%s>>%s\n" % (name, _qorv_json.dumps(payload, allow_nan=False)))
    sys.stderr.flush()


def _qorv_script_place(error):
    """The file and line of the user's script where error was raised, else (None, None)."""
    script = _QORV_TRY["script_file"]
    place = (None, None)
    if isinstance(error, SyntaxError) and error.filename == script:
        return script, error.lineno
    for frame, line in _qorv_traceback.walk_tb(error.__traceback__):
        if script and frame.f_code.co_filename == script:
            place = (script, line)
    return place


def _qorv_error(error, doing):
    script, line = _qorv_script_place(error)
    return {
        "doing": doing,
        "message": "%s: %s" % (type(error).__name__, error),
        "file": script,
        "line": line,
        "traceback": "".join(_qorv_traceback.format_exception(error)),
    }


class _QorvFlags:
    """Where the script's terminate() and truncate() were last called: the property that replaces
    each flag of the script's class notes the caller's file and line when the flag is set."""

    def __init__(self, env):
        self.places = {}
        prefix = _QORV_TRY["flag_prefix"]
        ue = env.unwrapped.ue
        if not prefix:
            return
        kept = {}
        places = self.places

        def flag(name):
            key = prefix + name

            def get(obj):
                return kept.get(key, False)

            def put(obj, value):
                kept[key] = value
                if value:
                    caller = sys._getframe(1)
                    places[name] = (caller.f_code.co_filename, caller.f_lineno)
            return property(get, put)

        script_class = type(ue)
        ue.__class__ = type(script_class.__name__, (script_class,), {
            prefix + "terminated": flag("terminated"),
            prefix + "truncated": flag("truncated"),
        })

    def clear(self):
        self.places.clear()

    def ending(self, terminated, truncated):
        """The file and line of the call that ended the episode, if the script's call did."""
        name = "terminated" if terminated else ("truncated" if truncated else None)
        return self.places.get(name, (None, None)) if name else (None, None)


def _qorv_declared_bounds(env):
    """The bounds the scene and the script declare for each observation value; the observation
    space leaves the scene's own values unbounded, but the scene states a range for each."""
    low = []
    high = []
    for entry_low, entry_high in env._scene["obs"]:
        if isinstance(entry_low, (list, tuple)):
            low += entry_low
            high += entry_high
        else:
            low.append(entry_low)
            high.append(entry_high)
    space = env.observation_space
    low += list(np.ravel(space.low)[len(low):])
    high += list(np.ravel(space.high)[len(high):])
    return np.asarray(low, dtype=np.float64), np.asarray(high, dtype=np.float64)


# --- the check ----------------------------------------------------------------------------------

class _QorvReport:
    def __init__(self):
        self.rows = []

    def add(self, level, topic, text):
        self.rows.append({"level": level, "topic": topic, "text": text})

    def has_errors(self):
        return any(row["level"] == "error" for row in self.rows)


def _qorv_run_checker(report, name, check):
    before = len(report.rows)
    with _qorv_warnings.catch_warnings(record=True) as caught:
        _qorv_warnings.simplefilter("always")
        try:
            check()
        except Exception as error:
            script, line = _qorv_script_place(error)
            where = " (%s, line %d)" % (script, line) if line else ""
            report.add("error", name, "%s: %s%s" % (type(error).__name__, error, where))
    seen = set()
    for warning in caught:
        text = _qorv_plain(str(warning.message))
        if "space minimum value is -infinity" in text or "space maximum value is infinity" in text:
            # The scene's own values are unbounded on purpose; their stated ranges are checked
            # over the episodes instead.
            text = "the observation space leaves the scene's values unbounded"
            if text not in seen:
                seen.add(text)
                report.add("info", name, text)
            continue
        if text not in seen:
            seen.add(text)
            report.add("warning", name, text)
    if len(report.rows) == before:
        report.add("info", name, "passed")


def _qorv_plain(text):
    """A checker's warning without its colour codes and "WARN:" prefix."""
    import re
    text = re.sub(r"\x1b\[[0-9;]*m", "", text).strip()
    return text[len("WARN:"):].strip() if text.startswith("WARN:") else text


def _qorv_checkers(report):
    from gymnasium.utils.env_checker import check_env as gymnasium_check

    _qorv_run_checker(report, "gymnasium checker",
                      lambda: gymnasium_check(DummyFlatEnv(render_mode=None), skip_render_check=True))
    try:
        from stable_baselines3.common.env_checker import check_env as sb3_check
    except ImportError:
        report.add("warning", "stable-baselines3 checker", "stable-baselines3 is not installed")
        return
    _qorv_run_checker(report, "stable-baselines3 checker",
                      lambda: sb3_check(DummyFlatEnv(render_mode=None), warn=True))


def _qorv_range_text(low, high, mean):
    return "from %.4g to %.4g, mean %.4g" % (low, high, mean)


def _qorv_episodes(report, episodes, steps):
    """Random actions for a few episodes: what the values do and how the episodes end."""
    env = DummyFlatEnv(render_mode=None)
    rewards_of = _QorvRewards(env)
    low, high = _qorv_declared_bounds(env)
    names = REWARD_NAMES
    reward_sum = np.zeros(len(names))
    reward_low = np.full(len(names), np.inf)
    reward_high = np.full(len(names), -np.inf)
    outside = np.zeros(len(low), dtype=np.int64)
    farthest = np.zeros(len(low))
    drawn = {}
    never_ending = 0
    first_step_ends = 0
    total = 0
    non_finite = []
    elapsed = 0.0
    env.action_space.seed(0)
    for episode in range(episodes):
        try:
            observation, info = env.reset(seed=episode)
        except Exception as error:
            report.add("error", "reset", _qorv_error(error, "reset")["message"]
                       + _qorv_place_text(error))
            return
        randomised = info.get("randomised") if isinstance(info, dict) else None
        if isinstance(randomised, dict):
            for key, value in randomised.items():
                try:
                    drawn.setdefault(str(key), []).append(float(value))
                except (TypeError, ValueError):
                    pass
        ended = False
        for step in range(steps):
            action = env.action_space.sample()
            started = _qorv_time.perf_counter()
            try:
                observation, reward, terminated, truncated, info = env.step(action)
            except Exception as error:
                report.add("error", "step", _qorv_error(error, "step")["message"]
                           + _qorv_place_text(error))
                return
            elapsed += _qorv_time.perf_counter() - started
            total += 1
            flat = np.ravel(np.asarray(observation, dtype=np.float64))
            rewards = np.asarray(rewards_of.last, dtype=np.float64)
            if not np.all(np.isfinite(flat)) and len(non_finite) < 5:
                bad = [int(i) for i in np.flatnonzero(~np.isfinite(flat))[:5]]
                non_finite.append("observation %s in episode %d, step %d"
                                  % (", ".join(map(str, bad)), episode + 1, step + 1))
            if not _qorv_math.isfinite(float(reward)) and len(non_finite) < 5:
                non_finite.append("reward %s in episode %d, step %d"
                                  % (_qorv_number(reward), episode + 1, step + 1))
            if len(flat) == len(low):
                with np.errstate(invalid="ignore"):
                    below = np.where(flat < low, low - flat, 0.0)
                    above = np.where(flat > high, flat - high, 0.0)
                    distance = np.nan_to_num(np.maximum(below, above))
                outside += distance > 0
                farthest = np.maximum(farthest, distance)
            if len(rewards) == len(names):
                reward_sum += rewards
                reward_low = np.minimum(reward_low, rewards)
                reward_high = np.maximum(reward_high, rewards)
            if terminated or truncated:
                ended = True
                if step == 0:
                    first_step_ends += 1
                break
        if not ended:
            never_ending += 1
    for text in non_finite:
        report.add("error", "non-finite values", text)
    for index in np.flatnonzero(outside):
        report.add("warning", "observation bounds",
                   "observation %d: outside [%.4g, %.4g] in %d of %d steps, by up to %.4g"
                   % (index, low[index], high[index], outside[index], total, farthest[index]))
    if never_ending:
        report.add("warning", "episode end",
                   "%d of %d episodes did not end within %d steps; call truncate() in step() "
                   "to cut them" % (never_ending, episodes, steps))
    if first_step_ends:
        report.add("error" if first_step_ends == episodes else "warning", "episode end",
                   "%d of %d episodes ended at their first step" % (first_step_ends, episodes))
    if total:
        for index, name in enumerate(names):
            report.add("info", "reward '%s'" % name,
                       _qorv_range_text(reward_low[index], reward_high[index],
                                        reward_sum[index] / total))
    for key, values in drawn.items():
        report.add("info", "randomised '%s'" % key,
                   _qorv_range_text(min(values), max(values), sum(values) / len(values)))
    speed = total / elapsed if elapsed > 0 else 0.0
    report.add("info", "speed", "%d steps in %d episodes, %.0f steps per second"
               % (total, episodes, speed))
    return speed


def _qorv_place_text(error):
    script, line = _qorv_script_place(error)
    return " (%s, line %d)" % (script, line) if line else ""


class _QorvRewards:
    """The reward components of the last step, however the script's step gave them."""

    def __init__(self, env):
        self.last = ()
        user_step = env._user_step

        def noted(action):
            result = user_step(action)
            self.last = result[0]
            return result
        env._user_step = noted


def _qorv_precheck(report):
    """One reset and one step: the shapes and the values are what the spaces promise."""
    env = DummyFlatEnv(render_mode=None)
    try:
        observation, info = env.reset(seed=0)
        _qorv_check_values(report, "reset", env, observation)
        action = np.zeros(env.action_space.shape, dtype=env.action_space.dtype)
        observation, reward, terminated, truncated, info = env.step(action)
    except Exception as error:
        report.add("error", "script", _qorv_error(error, "step")["message"]
                   + _qorv_place_text(error))
        return
    _qorv_check_values(report, "step", env, observation)
    if not _qorv_math.isfinite(float(reward)):
        report.add("error", "non-finite values", "the first step's reward is %s"
                   % _qorv_number(reward))


def _qorv_check_values(report, what, env, observation):
    shape = env.observation_space.shape
    if np.shape(observation) != shape:
        report.add("error", "observation shape", "%s gives shape %s, the observation space %s"
                   % (what, np.shape(observation), shape))
        return
    bad = np.flatnonzero(~np.isfinite(np.asarray(observation, dtype=np.float64)))
    if len(bad):
        report.add("error", "non-finite values", "%s gives non-finite observation %s"
                   % (what, ", ".join(str(int(i)) for i in bad[:5])))


def _qorv_check(episodes, steps, full=True):
    report = _QorvReport()
    speed = 0.0
    if full:
        _qorv_checkers(report)
        speed = _qorv_episodes(report, episodes, steps) or 0.0
    else:
        _qorv_precheck(report)
    return {"rows": report.rows, "errors": report.has_errors(), "stepsPerSecond": speed}


# --- trying by hand -----------------------------------------------------------------------------

def _qorv_try():
    env = DummyFlatEnv(render_mode=None)
    # Every record goes out at once: the window shows each step as it is made.
    env.bufsz = 1
    flags = _QorvFlags(env)
    rewards_of = _QorvRewards(env)
    low, high = _qorv_declared_bounds(env)
    _qorv_tell("TRY_READY", {
        "observationLow": _qorv_numbers(low),
        "observationHigh": _qorv_numbers(high),
        "actionLow": _qorv_numbers(env.action_space.low),
        "actionHigh": _qorv_numbers(env.action_space.high),
        "sceneActionBounds": [[float(a), float(b)] for a, b in env._scene["envmeta"]["act_bounds"]],
        "rewardNames": list(REWARD_NAMES),
        "stepsPerSecond": float(env._scene["world"]["timeStep"]),
    })
    episode = -1
    ready = False
    while True:
        line = sys.stdin.readline()
        if not line:
            break
        try:
            command = _qorv_json.loads(line)
        except ValueError:
            continue
        op = command.get("op")
        if op == "reset":
            try:
                observation, info = env.reset(seed=command.get("seed"))
            except Exception as error:
                ready = False
                _qorv_tell("TRY_ERROR", _qorv_error(error, "reset"))
                continue
            ready = True
            episode += 1
            _qorv_tell("TRY_RESET", {"observation": _qorv_numbers(observation),
                                     "episode": episode, "seed": command.get("seed")})
        elif op == "step":
            if not ready:
                continue
            action = np.asarray(command.get("action", []), dtype=np.float32)
            flags.clear()
            try:
                started = _qorv_time.perf_counter()
                observation, reward, terminated, truncated, info = env.step(action)
                seconds = _qorv_time.perf_counter() - started
            except Exception as error:
                ready = False
                _qorv_tell("TRY_ERROR", _qorv_error(error, "step"))
                continue
            where = flags.ending(terminated, truncated)
            _qorv_tell("TRY_STEP", {
                "observation": _qorv_numbers(observation),
                "rewards": _qorv_numbers(rewards_of.last),
                "terminated": bool(terminated),
                "truncated": bool(truncated),
                "step": int(env.step_num),
                "seconds": seconds,
                "endFile": where[0],
                "endLine": where[1],
            })
            if terminated or truncated:
                ready = False
        elif op == "check":
            _qorv_tell("CHECK", _qorv_check(int(command.get("episodes", 10)),
                                            int(command.get("steps", 1000))))


if __name__ == "__main__":
    if _QORV_TRY["mode"] == "try":
        _qorv_try()
    else:
        # No environment of a check writes records.
        _record_owner = _QorvReport
        _qorv_tell("CHECK", _qorv_check(_QORV_TRY["episodes"], _QORV_TRY["steps"],
                                        _QORV_TRY["mode"] == "check"))
