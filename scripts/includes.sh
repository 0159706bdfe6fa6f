#!/usr/bin/env bash
# Checks that every source includes only its own floor and the floors below it.  The folders'
# floors, lowest first:
#   0  core
#   1  scene
#   2  editor inspector python scripteditor export
#   3  training workspace
#   4  app cli
# Two includes run up by design: the scene hands its gestures to editor/, and scene objects build
# their panels from inspector/.  tests/ and bench/ sit above everything.  Usage:
# scripts/includes.sh [ROOT] (the repository by default); prints each offending line and fails.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

declare -A floor=(
  [core]=0 [scene]=1
  [editor]=2 [inspector]=2 [python]=2 [scripteditor]=2 [export]=2
  [training]=3 [workspace]=3
  [app]=4 [cli]=4
)
allowed=" scene>editor scene>inspector "

bad=0
checked=0
for dir in "${!floor[@]}"; do
  [ -d "$dir" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    rest="${line#*:}"
    lineno="${rest%%:*}"
    target="$(sed -E 's/^[^"]*"([^/"]+)\/.*/\1/' <<<"${rest#*:}")"
    [ -n "${floor[$target]+x}" ] || continue
    checked=$((checked + 1))
    if ((floor[$target] > floor[$dir])) && [[ "$allowed" != *" $dir>$target "* ]]; then
      echo "$file:$lineno: $dir/ (floor ${floor[$dir]}) includes $target/ (floor ${floor[$target]})"
      bad=1
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$dir" || true)
done

if ((bad)); then
  echo "includes: an include runs up a floor (see scripts/includes.sh for the floors)" >&2
  exit 1
fi
echo "includes: $checked includes of project headers keep to their floors"
