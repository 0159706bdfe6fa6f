"""Steps a generated training module with seeded random actions and writes what it gave.

Usage: golden_steps.py MODULE_PATH OUT_PATH CLASS STEPS

CLASS is DummyFlatEnv or DummyBaseEnv (tuple spaces). The episode restarts when it ends and
every 100 steps. Every fifth action is handed over as a plain list of floats. OUT_PATH receives,
for the first reset and every later one: b"R" and the observation; for every step: b"S", the
observation, the reward as a double and the two flags as bytes. Observations are float32 in
machine order, a tuple observation flattened in order. The module's records go to standard
output as usual; this driver writes nothing there.
"""

import runpy
import struct
import sys

import numpy as np


def flat(value):
    if isinstance(value, tuple):
        parts = [flat(part) for part in value]
        return np.concatenate(parts) if parts else np.zeros(0, dtype=np.float32)
    return np.ravel(np.asarray(value, dtype=np.float32))


def main():
    module_path, out_path, class_name, steps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    env = runpy.run_path(module_path)[class_name](render_mode=None)
    env.action_space.seed(0)
    out = bytearray()
    obs, _ = env.reset(seed=0)
    out += b"R" + flat(obs).tobytes()
    for i in range(steps):
        action = env.action_space.sample()
        if i % 5 == 4 and isinstance(action, np.ndarray):
            action = action.tolist()
        obs, reward, terminated, truncated, _ = env.step(action)
        out += b"S" + flat(obs).tobytes() + struct.pack("=d??", reward, terminated, truncated)
        if terminated or truncated or i % 100 == 99:
            obs, _ = env.reset(seed=0)
            out += b"R" + flat(obs).tobytes()
    with open(out_path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
