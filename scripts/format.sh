#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format.  With --check it changes nothing
# and fails on the first file that is not formatted.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} sources formatted"
else
  clang-format -i "${files[@]}"
fi
