#!/usr/bin/env bash
# The Windows suite: cross-builds QORPlugin.dll, the tests and the tools with MinGW-w64 into
# build-windows/, runs the tests under Wine (each in a process of its own, as on Linux) and, when
# qorwarp.exe was built, warps the bundled sample with it and compares the image with the Linux
# build's. Runs after the Linux suite, whose build in build/ it compares against.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-windows"
linux_build="${QOR_LINUX_BUILD_DIR:-$root/build}" # the Linux suite's build
"$root/scripts/setup.sh"

# A Wine prefix of this build's own, created once before anything runs under Wine (test discovery
# runs the test programs while the build goes on, in parallel), and one Wine server kept running
# for the whole suite so that each test process starts in a few milliseconds. Wine's background
# services start with that server, detached from every output: a service that inherited a test
# program's output pipe would keep it open, and the reader waiting for its end would wait forever.
export WINEPREFIX="$build/wine-prefix"
export WINEDEBUG=-all
mkdir -p "$build"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    wineboot --init </dev/null >/dev/null 2>&1 || true
    wineserver --wait
fi
wineserver --persistent
trap 'wineserver --kill >/dev/null 2>&1 || true' EXIT
wineboot </dev/null >/dev/null 2>&1

configure() {
    cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_BENCHMARKS=OFF -DQOR_WINE_PREFIX="$WINEPREFIX" \
        -DQOR_LINUX_BUILD_DIR="$linux_build" "$@" >"$build/configure.log" 2>&1
}
if ! configure -DQOR_BUILD_TOOLS=ON; then
    echo "note: the tools do not cross-build (see $build/configure.log); building without them:"
    grep -m 3 -A 3 "CMake Error" "$build/configure.log" || true
    configure -DQOR_BUILD_TOOLS=OFF || { cat "$build/configure.log"; exit 1; }
fi
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600

# The bundled sample through qorwarp.exe under Wine: the same image bytes as the Linux build's.
# The Windows program gets Windows paths (Wine's drive Z: is the root of this file system).
windows_tool="$build/tools/qorwarp/qorwarp.exe"
linux_tool="$linux_build/tools/qorwarp/qorwarp"
if [[ -x "$linux_tool" && -f "$windows_tool" ]]; then
    out="$build/sample"
    mkdir -p "$out"
    rm -f "$out/linux.png" "$out/windows.png"
    sample=(--pgu 800x480 --height 1200 --rotation 0)
    "$linux_tool" warp --warping "$root/examples/sample.warp" \
        --input "$root/examples/test-card.png" --output "$out/linux.png" "${sample[@]}" >/dev/null
    wine "$windows_tool" warp --warping "$(winepath -w "$root/examples/sample.warp")" \
        --input "$(winepath -w "$root/examples/test-card.png")" \
        --output "$(winepath -w "$out/windows.png")" \
        --plugin "$(winepath -w "$build/src/QORPlugin.dll")" "${sample[@]}"
    if ! cmp "$out/linux.png" "$out/windows.png"; then
        echo "qorwarp.exe warped the sample into other bytes than the Linux build" >&2
        exit 1
    fi
    echo "qorwarp.exe: the warped sample is byte for byte the Linux build's ($out/windows.png)"
else
    echo "note: no qorwarp.exe (or no Linux qorwarp) to compare the warped sample with"
fi
