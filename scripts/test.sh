#!/usr/bin/env bash
# Installs what Qorv needs, then builds and runs every test twice: in a Release build and in a
# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer; then fuzzes the scene-file
# reader and the training record reader for a minute.  Non-interactive.
# QORV_BUILD_DIR and QORV_SANITIZE_BUILD_DIR choose other build folders.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
release="${QORV_BUILD_DIR:-$here/build}"
sanitize="${QORV_SANITIZE_BUILD_DIR:-$here/build-sanitize}"

bash "$here/scripts/install.sh"
# The Ray venv too, so the test of training an exported package on Ray runs rather than skips.
bash "$here/scripts/install-ray.sh"

# The C++ sources keep the repository's .clang-format.
bash "$here/scripts/format.sh" --check
# Each folder includes only its own floor and those below it.
bash "$here/scripts/includes.sh"

bash "$here/scripts/build.sh" "$release"
ctest --test-dir "$release" --output-on-failure

bash "$here/scripts/build.sh" "$sanitize" -DCMAKE_BUILD_TYPE=Debug -DQORV_SANITIZE=ON
ctest --test-dir "$sanitize" --output-on-failure

# A bounded run of the two fuzzers (clang, libFuzzer): scene files and training records.
bash "$here/scripts/fuzz.sh" "${QORV_FUZZ_SECONDS:-60}"

echo "test: all tests passed in both builds and the fuzzer found nothing"
