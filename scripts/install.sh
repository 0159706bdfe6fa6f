#!/usr/bin/env bash
# Installs everything Qorv needs on a Debian 12/13 machine (as root, or through sudo). Safe to
# run again.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-svg-dev qt6-image-formats-plugins
  libqt6svg6 libqt6opengl6-dev qt6-qpa-plugins libgl-dev
  libqscintilla2-qt6-dev
  libbox2d-dev
  libyaml-cpp-dev
  ffmpeg
  clang libclang-rt-dev clang-format
  xvfb xauth x11-apps imagemagick fonts-dejavu-core
  python3 python3-venv python3-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  # Only the system packages need root; a developer account gets there through sudo.
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The training environment: the machine's CPython 3.11, torch's CPU wheel first and alone so
# nothing else can pull a CUDA build, then the remaining pins.
py=""
for c in /usr/bin/python3.11 python3.11 python3; do
  if command -v "$c" >/dev/null 2>&1 && "$c" -c 'import sys; sys.exit(sys.version_info[:2] != (3, 11))'; then
    py="$(command -v "$c")"; break
  fi
done
[ -n "$py" ] || { echo "install: no CPython 3.11 found" >&2; exit 1; }

venv="$here/.venv"
if [ ! -x "$venv/bin/python" ] || ! "$venv/bin/python" -c 'import torch, gymnasium, stable_baselines3, Box2D, pygame, tensorboard, onnx, onnxruntime, optuna' >/dev/null 2>&1; then
  [ -x "$venv/bin/python" ] || "$py" -m venv "$venv"
  "$venv/bin/python" -m pip install -q --upgrade pip
  torch_pin="$(grep -E '^torch==' "$here/requirements.txt")"
  "$venv/bin/python" -m pip install -q "$torch_pin"
  "$venv/bin/python" -m pip install -q --only-binary=box2d -r "$here/requirements.txt"
  "$venv/bin/python" -c 'import torch, gymnasium, stable_baselines3, Box2D, pygame, tensorboard, onnx, onnxruntime, optuna'
fi
echo "install: done"
