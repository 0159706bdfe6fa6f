#!/usr/bin/env bash
# Configures and builds Qorv.  Usage: scripts/build.sh [BUILD_DIR] [CMAKE_ARGS...]
# BUILD_DIR defaults to build/ in the repository; the build type defaults to Release and any
# -D given here wins over it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

build="${1:-$here/build}"
shift $(( $# > 0 ? 1 : 0 ))

# Let ccache reuse objects between clones of the repository in different folders.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" --parallel "$(nproc)"
