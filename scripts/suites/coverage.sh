#!/usr/bin/env bash
# The engine's line coverage: builds the plug-in and its tests with gcov's instrumentation (Debug,
# so with assertions) into build-coverage/, runs every test there, and reports per file of
# src/warp/ the lines no test executed. Fails when there is one, unless QOR_COVERAGE_STRICT=0
# (report only, for local use while the engine changes). The report is also written to
# build-coverage/engine-coverage.txt. QOR_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-coverage"
jobs="${QOR_JOBS:-$(nproc)}"
strict="${QOR_COVERAGE_STRICT:-1}"
"$root/scripts/setup.sh" base tests coverage locales

mkdir -p "$build"
if ! cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DQOR_BUILD_TOOLS=OFF \
    -DQOR_BUILD_BENCHMARKS=OFF -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage \
    >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    echo "the coverage build does not configure; see above" >&2
    exit 1
fi
cmake --build "$build" -j "$jobs"
# Counts of an earlier run would add to this one's.
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600

report="$build/engine-coverage.txt"
gcovr --root "$root" --object-directory "$build" --exclude-directories "$build/CMakeFiles" \
    --filter "$root/src/warp/" -j "$jobs" --txt "$report" --json-summary "$build/engine-coverage.json"
cat "$report"
missed=$(python3 -c 'import json, sys; s = json.load(open(sys.argv[1])); print(s["line_total"] - s["line_covered"])' \
    "$build/engine-coverage.json")
if [[ "$missed" != 0 ]]; then
    echo "$missed line(s) of the engine (src/warp/) no test executes: listed under Missing above" >&2
    if [[ "$strict" != 0 ]]; then
        exit 1
    fi
    echo "QOR_COVERAGE_STRICT=0: reported only" >&2
else
    echo "every line of the engine (src/warp/) is executed by the tests"
fi
