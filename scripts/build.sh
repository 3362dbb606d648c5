#!/usr/bin/env bash
# Configures and builds the project (Release) into build/:
#   scripts/build.sh             # everything, tests and benchmark included, with every package list
#   scripts/build.sh --no-tests  # the plug-in and qorwarp only, with only the packages they need
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
case "${1:-}" in
"")
    "$root/scripts/setup.sh"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DQOR_BUILD_TESTS=ON -DQOR_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j "$(nproc)"
    ;;
--no-tests)
    "$root/scripts/setup.sh" base tools
    # A build folder configured before keeps its options: only the two targets are built.
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
            -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF >/dev/null
    fi
    cmake --build "$build" -j "$(nproc)" --target QORPlugin qorwarp
    ;;
*)
    echo "build.sh: error: unknown option $1 (use --no-tests or nothing)" >&2
    exit 2
    ;;
esac
