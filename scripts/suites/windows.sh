#!/usr/bin/env bash
# The Windows suite: cross-builds QORPlugin.dll, the tests and the tools with MinGW-w64 into
# build-windows/, runs the tests under Wine (each in a process of its own, as on Linux), then warps
# the bundled sample with qorwarp.exe and fails unless the image has the bytes of the Linux build's.
# Runs after the Linux suite, whose build in build/ it compares against.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build-windows"
linux_build="${QOR_LINUX_BUILD_DIR:-$root/build}" # the Linux suite's build
"$root/scripts/setup.sh"
source "$root/scripts/utf8-locale.sh"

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
    cat "$build/configure.log" >&2
    echo "the cross build does not configure (the tools included); see above" >&2
    exit 1
fi
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600

# The bundled sample through qorwarp.exe under Wine, with the command of scripts/warp-sample.sh,
# as PNG and as JPEG: the same image bytes as the Linux build's. The Windows program gets Windows paths (Wine's drive
# Z: is the root of this file system) and its default plug-in, the QORPlugin.dll beside it.
windows_tool="$build/tools/qorwarp/qorwarp.exe"
linux_tool="$linux_build/tools/qorwarp/qorwarp"
for tool in "$windows_tool" "$linux_tool"; do
    if [[ ! -f "$tool" ]]; then
        echo "$tool is missing: both builds must make qorwarp to compare the warped sample" >&2
        exit 1
    fi
done
out="$build/sample"
mkdir -p "$out"
sample=(--pgu 800x480 --height 1200 --rotation 0 --force --quiet)
for type in png jpg; do
    "$linux_tool" warp --warping "$root/examples/sample.warp" \
        --input "$root/examples/test-card.png" --output "$out/linux.$type" "${sample[@]}"
    wine "$windows_tool" warp --warping "$(winepath -w "$root/examples/sample.warp")" \
        --input "$(winepath -w "$root/examples/test-card.png")" \
        --output "$(winepath -w "$out/windows.$type")" "${sample[@]}" </dev/null
    if ! cmp "$out/linux.$type" "$out/windows.$type"; then
        echo "qorwarp.exe warped the sample into other $type bytes than the Linux build's" >&2
        exit 1
    fi
    echo "qorwarp.exe: the warped sample is byte for byte the Linux build's ($out/windows.$type)"
done

# The release archives made from this build and the Linux one, each unpacked and used as a user
# would: the Windows zip's programs under Wine, in this suite's Wine prefix.
"$root/scripts/check-archives.sh" "$linux_build" "$build"
