#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer, once with clang
# into build-asan/ and once with GCC into build-asan-gcc/: their intrinsic headers and checks
# differ, so that each finds faults the other passes over. Every report stops its program, leaks
# included; the reports are also written to files, so that one from a process whose exit status a
# test ignores still fails the suite. Every block the heap hands out is filled with garbage, so that
# memory read before it is written shows.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/setup.sh"

status=0
for compilers in "clang clang++ build-asan" "gcc g++ build-asan-gcc"; do
    read -r cc cxx folder <<<"$compilers"
    build="$root/$folder"
    echo "== sanitizers with $cxx"
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
        -DQOR_SANITIZE=ON -DQOR_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)"

    reports="$build/sanitizer-reports"
    rm -rf "$reports"
    mkdir -p "$reports"
    export ASAN_OPTIONS="max_malloc_fill_size=2147483647:halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:log_path=$reports/asan"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900 || status=1
    if compgen -G "$reports/*" >/dev/null; then
        echo "sanitizer reports ($cxx):"
        cat "$reports"/*
        status=1
    fi
done
exit "$status"
