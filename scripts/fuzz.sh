#!/usr/bin/env bash
# Builds the scene-file fuzzer (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer;
# the whole tree is compiled by clang++ for it) and runs it for a bounded time over the seed
# scenes in tests/fuzz/corpus. New inputs go to <build>/fuzz-corpus, crashes to <build>/.
# Usage: scripts/fuzz.sh [seconds, default 60]. QORV_FUZZ_BUILD_DIR chooses another build folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QORV_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${1:-60}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DQORV_FUZZ=ON
ninja -C "$build" -j2 fuzz_scenefile

mkdir -p "$build/fuzz-corpus"
# Qt keeps a few allocations alive until exit; leaks are not what this run looks for.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
"$build/tests/fuzz/fuzz_scenefile" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/" "$build/fuzz-corpus" "$here/tests/fuzz/corpus"
