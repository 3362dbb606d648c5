#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs both at once, each for QOR_FUZZ_SECONDS (60 by default) from its checked-in
# corpus. Any crash, hang (10 s on one input), leak, memory blow-up or sanitizer report fails the
# suite; the input that caused it is left in build-fuzz/artifacts/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-fuzz"
seconds="${QOR_FUZZ_SECONDS:-60}"
"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQOR_SANITIZE=ON -DQOR_BUILD_FUZZERS=ON \
    -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_TOOLS=OFF -DQOR_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target warping_file_fuzzer host_session_fuzzer

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
targets=(warping_file host_session)
pids=()
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    mkdir -p "$corpus" "$artifacts"
    # Warping files up to the size of the bundled sample; session programs of a few hundred steps.
    length=4096
    [[ "$target" == warping_file ]] && length=32768
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$length"
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/")
    if [[ -f "$root/fuzz/$target.dict" ]]; then
        options+=(-dict="$root/fuzz/$target.dict")
    fi
    "$build/fuzz/${target}_fuzzer" "${options[@]}" "$corpus" "$root/fuzz/corpus/$target" \
        >"$build/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target="${targets[$i]}"
    result=0
    wait "${pids[$i]}" || result=$?
    log="$build/$target.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(sed -n 's/^#[0-9]*[[:space:]]*DONE .* cov: \([0-9]*\) .*/\1/p' "$log")
    echo "$target: exit $result, ${runs:-0} inputs, coverage ${coverage:-?} points in ${seconds} s"
    if ((result != 0)) || [[ -z "$runs" || "$runs" -eq 0 ]]; then
        grep -v '^INFO:' "$log" | tail -60
        status=1
    fi
done
exit "$status"
