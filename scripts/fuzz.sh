#!/usr/bin/env bash
# Builds the three fuzzers, of the scene-file reader, the training record reader and the saved-run
# reader (libFuzzer
# with AddressSanitizer and UndefinedBehaviorSanitizer; the whole tree is compiled by clang++ for
# it), and runs them one after the other, sharing a bounded time, over their seeds in
# tests/fuzz/corpus, tests/fuzz/corpus-records and tests/fuzz/corpus-runs. New inputs go to <build>/fuzz-corpus*,
# crashes to <build>/.
# Usage: scripts/fuzz.sh [seconds, default 60]. QORV_FUZZ_BUILD_DIR chooses another build folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QORV_FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${1:-60}"
# The scene reader has far more paths; it gets two thirds of the time, the two stream readers
# share the rest.
scene_seconds=$(( seconds * 2 / 3 > 0 ? seconds * 2 / 3 : 1 ))
record_seconds=$(( (seconds - scene_seconds) / 2 > 0 ? (seconds - scene_seconds) / 2 : 1 ))
run_seconds=$(( seconds - scene_seconds - record_seconds > 0 ? seconds - scene_seconds - record_seconds : 1 ))

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DQORV_FUZZ=ON
ninja -C "$build" -j2 fuzz_scenefile fuzz_trainingrecords fuzz_runfile

mkdir -p "$build/fuzz-corpus" "$build/fuzz-corpus-records" "$build/fuzz-corpus-runs"
# Qt keeps a few allocations alive until exit; leaks are not what this run looks for.
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
"$build/tests/fuzz/fuzz_scenefile" -max_total_time="$scene_seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/" "$build/fuzz-corpus" "$here/tests/fuzz/corpus"
"$build/tests/fuzz/fuzz_trainingrecords" -max_total_time="$record_seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/records-" "$build/fuzz-corpus-records" "$here/tests/fuzz/corpus-records"
"$build/tests/fuzz/fuzz_runfile" -max_total_time="$run_seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/runs-" "$build/fuzz-corpus-runs" "$here/tests/fuzz/corpus-runs"
