"""Steps a generated training module and reports what its environment gave.

Usage: script_env.py MODULE_PATH OUT_PATH PLAN_JSON

PLAN_JSON: {"episodes": [{"steps": N, "action": A}], "bodies": [NAME, NAME], "check": BOOL}
Every step uses the constant action A for every action value. With two body names, each step
also reports how many touching contacts pybox2d's own contact list has between those bodies.
With check, gymnasium's environment checker runs first; every warning given while the
environment is checked and stepped is reported.

The module writes its records to standard output; the report goes to OUT_PATH as JSON.
"""

import json
import runpy
import sys
import warnings


def touching_contacts(a, b):
    return sum(1 for edge in a.contacts if edge.other == b and edge.contact.touching)


def main():
    module_path, out_path, plan = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
    report = {"warnings": [], "episodes": []}
    namespace = runpy.run_path(module_path)
    env_class = namespace["DummyFlatEnv"]
    report["reward_names"] = list(namespace["REWARD_NAMES"])
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        if plan.get("check"):
            from gymnasium.utils.env_checker import check_env
            check_env(env_class(render_mode=None), skip_render_check=True)
        env = env_class(render_mode=None)
        bodies = plan.get("bodies", [])
        for episode in plan["episodes"]:
            obs, _ = env.reset(seed=0)
            result = {"rewards": [], "terminated": [], "truncated": [], "touching": [], "x": [], "last_obs": [],
                      "obs_size": int(obs.shape[0])}
            action = [episode["action"]] * env.action_space.shape[0]
            for _ in range(episode["steps"]):
                obs, reward, terminated, truncated, _ = env.step(action)
                result["rewards"].append(reward)
                result["terminated"].append(bool(terminated))
                result["truncated"].append(bool(truncated))
                if bodies:
                    a, b = (getattr(env.ue, name) for name in bodies)
                    result["touching"].append(touching_contacts(a, b))
                    result["x"].append(a.position.x)
                result["last_obs"].append(float(obs[-1]) if obs.shape[0] else None)
                if terminated or truncated:
                    break
            report["episodes"].append(result)
    report["warnings"] = [str(w.message) for w in caught]
    with open(out_path, "w") as f:
        json.dump(report, f)


if __name__ == "__main__":
    main()
