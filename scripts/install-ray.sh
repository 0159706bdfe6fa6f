#!/usr/bin/env bash
# Makes the Ray venv .venv-ray beside .venv: Ray's RLlib with the gymnasium it pins, which is
# older than the main venv's. Needed only for training on Ray and for its test. Safe to run
# again; a complete venv is left as it is.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

py=""
for c in /usr/bin/python3.11 python3.11 python3; do
  if command -v "$c" >/dev/null 2>&1 && "$c" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 11))'; then
    py="$(command -v "$c")"; break
  fi
done
[ -n "$py" ] || { echo "install-ray: no CPython 3.11 found" >&2; exit 1; }

venv="$here/.venv-ray"
check='import torch, gymnasium, Box2D, ray, ray.rllib, stable_baselines3, grpc, onnx, onnxruntime'
if [ ! -x "$venv/bin/python" ] || ! "$venv/bin/python" -c "$check" >/dev/null 2>&1; then
  [ -x "$venv/bin/python" ] || "$py" -m venv "$venv"
  "$venv/bin/python" -m pip install -q --upgrade pip
  # torch's CPU wheel first and alone, from the main pin, so nothing else can pull a CUDA build.
  torch_pin="$(grep -E '^torch==' "$here/requirements.txt")"
  "$venv/bin/python" -m pip install -q "$torch_pin"
  "$venv/bin/python" -m pip install -q --only-binary=box2d "$torch_pin" -r "$here/requirements-ray.txt"
  "$venv/bin/python" -c "$check"
fi
echo "install-ray: done"
