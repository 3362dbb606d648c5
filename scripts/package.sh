#!/usr/bin/env bash
# Makes the three release archives in out/packages/: QORPlugin-<version>-linux-x86_64.tar.gz and
# qorplugin_<version>_amd64.deb from a Linux build, QORPlugin-<version>-windows-x86_64.zip from
# the Windows cross build. Each holds what cmake --install puts in place.
# The builds are build-package/ and build-package-windows/ (the plug-in and qorwarp), or the
# folders that QOR_PACKAGE_LINUX_BUILD_DIR and QOR_PACKAGE_WINDOWS_BUILD_DIR name (the test suite
# passes its own builds).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="${QOR_PACKAGE_LINUX_BUILD_DIR:-$root/build-package}"
windows_build="${QOR_PACKAGE_WINDOWS_BUILD_DIR:-$root/build-package-windows}"
out="$root/out/packages"
"$root/scripts/setup.sh" base tools packaging windows

release=(-DCMAKE_BUILD_TYPE=Release -DQOR_BUILD_TESTS=OFF -DQOR_BUILD_BENCHMARKS=OFF)
if [[ ! -f "$linux_build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$linux_build" "${release[@]}" >/dev/null
fi
if [[ ! -f "$windows_build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$windows_build" "${release[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" >/dev/null
fi
mkdir -p "$out"
for build in "$linux_build" "$windows_build"; do
    cmake --build "$build" -j "$(nproc)" >/dev/null
    cpack --config "$build/CPackConfig.cmake" -B "$out" >"$build/cpack.log" 2>&1 ||
        { cat "$build/cpack.log" >&2; exit 1; }
    sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$build/cpack.log"
done
rm -rf "$out/_CPack_Packages"
