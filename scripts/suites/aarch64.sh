#!/usr/bin/env bash
# The 64-bit ARM Linux suite: cross-builds the plug-in and its tests with Debian's aarch64 compiler
# into build-aarch64/ (the engine on its portable lane operations, as on every processor but
# x86-64) and runs them under qemu's user-mode emulator: the fast engine byte for byte against the
# reference warp, the plug-in's own tests, the floating-point control (FPCR) around the warp, and
# the warp checksums equal to the Linux x86-64 build's in build/, which the Linux suite made first.
# QOR_JOBS sets the parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-aarch64"
linux_build="${QOR_LINUX_BUILD_DIR:-$root/build}" # the Linux suite's build
jobs="${QOR_JOBS:-$(nproc)}"
"$root/scripts/setup.sh" base aarch64 locales

mkdir -p "$build"
if ! cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-aarch64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TOOLS=OFF -DQOR_BUILD_BENCHMARKS=OFF \
    -DQOR_LINUX_BUILD_DIR="$linux_build" >"$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    echo "the aarch64 cross build does not configure; see above" >&2
    exit 1
fi
cmake --build "$build" -j "$jobs"

# qemu-user does not hold a guest program to the address-space limit it sets itself, so the tests
# that exhaust memory through that limit cannot fail an allocation there; they run on x86-64.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 \
    -E '^(MemoryExhaustion|MemoryLimit)\.'
