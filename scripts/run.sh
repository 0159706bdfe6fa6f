#!/usr/bin/env bash
# Installs what Qorv needs, builds it and starts it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$here/scripts/install.sh"
bash "$here/scripts/build.sh" "$here/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; set DISPLAY (or use scripts/screenshot.sh on a headless machine)" >&2
  exit 1
fi
exec "$here/build/qorv"
