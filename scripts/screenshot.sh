#!/usr/bin/env bash
# Starts the built program on a virtual screen and saves a picture of it.
# Usage: scripts/screenshot.sh [OUTPUT.png] [EXECUTABLE]   (defaults: docs/screenshot.png, build/qorv)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/docs/screenshot.png}"
exe="${2:-$here/build/qorv}"
width=1440 height=900

mkdir -p "$(dirname "$out")"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 "${width}x${height}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY="$display"
sleep 1
# Without a window manager nothing maximizes the window, so give it the whole screen.
"$exe" -geometry "${width}x${height}+0+0" >/dev/null 2>&1 &
app=$!
sleep "${QORV_SCREENSHOT_DELAY:-4}"
import -window root "$out"
echo "screenshot: $out"
