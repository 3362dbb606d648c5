#!/usr/bin/env bash
# Makes the three release archives from the test suite's builds (scripts/package.sh) and uses
# each as a user would, unpacked into a fresh folder with nothing taken from the build folders:
# the .tar.gz's and the .deb's qorwarp warp the sample to the bytes of the Linux build's; under
# Wine, the .zip's qorwarp.exe does too, with the zip's own QORPlugin.dll, and the example hosts,
# cross-built from the zip's sources against the zip's CMake package, warp it to the same pixels.
#   scripts/check-archives.sh LINUX_BUILD WINDOWS_BUILD
# Run by scripts/suites/windows.sh at its end, with its Wine prefix and server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="$1"
windows_build="$2"
"$root/scripts/setup.sh" packaging python
QOR_PACKAGE_LINUX_BUILD_DIR="$linux_build" QOR_PACKAGE_WINDOWS_BUILD_DIR="$windows_build" \
    "$root/scripts/package.sh" >/dev/null
packages="$root/out/packages"
version="$(sed -n 's/^project(QORPlugin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

sample=(--pgu 800x480 --height 1200 --rotation 0 --quiet)
"$linux_build/tools/qorwarp/qorwarp" warp --warping "$root/examples/sample.warp" \
    --input "$root/examples/test-card.png" --output expected.png "${sample[@]}" >/dev/null

# Runs an archive's qorwarp on the archive's own sample: $1 names the archive, $2 the image the
# command writes, the rest is the command.
check_warp() {
    local archive="$1" output="$2"
    shift 2
    "$@" >/dev/null
    if ! cmp -s expected.png "$output"; then
        echo "the $archive's qorwarp warped the sample into other bytes than the build's" >&2
        exit 1
    fi
    echo "$archive: qorwarp warps the sample to the build's bytes"
}

mkdir tgz deb zip
tar -xzf "$packages/QORPlugin-$version-linux-x86_64.tar.gz" -C tgz
tgz="tgz/QORPlugin-$version-linux-x86_64"
check_warp .tar.gz tgz.png "$tgz/bin/qorwarp" warp \
    --warping "$tgz/share/doc/QORPlugin/examples/sample.warp" \
    --input "$tgz/share/doc/QORPlugin/examples/test-card.png" --output tgz.png "${sample[@]}"
dpkg-deb -x "$packages/qorplugin_${version}_amd64.deb" deb
deb_examples=deb/usr/share/doc/QORPlugin/examples
check_warp .deb deb.png deb/usr/bin/qorwarp warp --warping "$deb_examples/sample.warp" \
    --input "$deb_examples/test-card.png" --output deb.png "${sample[@]}"

cmake -E chdir zip cmake -E tar xf "$packages/QORPlugin-$version-windows-x86_64.zip"
zip="$scratch/zip/QORPlugin-$version-windows-x86_64"
for file in bin/QORPlugin.dll bin/qorwarp.exe lib/QORPlugin.lib include/QORPlugin.h \
    include/QORPluginLoader.h lib/cmake/QORPlugin/QORPluginConfig.cmake \
    share/doc/QORPlugin/README.md; do
    [[ -f "$zip/$file" ]] || { echo "the .zip lacks $file" >&2; exit 1; }
done
zip_examples="$zip/share/doc/QORPlugin/examples"
WINEDEBUG=+loaddll check_warp .zip zip.png wine "$zip/bin/qorwarp.exe" warp \
    --warping "$(winepath -w "$zip_examples/sample.warp")" \
    --input "$(winepath -w "$zip_examples/test-card.png")" \
    --output "$(winepath -w "$scratch/zip.png")" "${sample[@]}" </dev/null 2>loaddll.log
if ! grep -i 'Loaded L".*QORPlugin\.dll"' loaddll.log | grep -q "$(basename "$scratch")"; then
    echo "qorwarp.exe did not load the zip's QORPlugin.dll:" >&2
    grep -i 'qorplugin' loaddll.log >&2 || true
    exit 1
fi

# The example hosts against the zip's package, under Wine.
cmake -S "$zip_examples/host" -B host -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
    -DQORPlugin_DIR="$zip/lib/cmake/QORPlugin" -DQOR_WINE_PREFIX="$WINEPREFIX" >host.log 2>&1 &&
    cmake --build host >>host.log 2>&1 || { cat host.log >&2; exit 1; }
/usr/bin/python3 -c 'import sys; from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
open(sys.argv[2], "wb").write(b"P6\n%d %d\n255\n" % image.size + image.tobytes())' \
    "$zip_examples/test-card.png" card.ppm
arguments=("$(winepath -w "$zip_examples/sample.warp")" "$(winepath -w "$scratch/card.ppm")")
WINEPATH="$(winepath -w "$zip/bin")" wine host/warp_ppm_linked.exe "${arguments[@]}" \
    "$(winepath -w "$scratch/linked.ppm")" 800x480 1200 0 </dev/null
wine host/warp_ppm_loaded.exe "$(winepath -w "$zip/bin/QORPlugin.dll")" "${arguments[@]}" \
    "$(winepath -w "$scratch/loaded.ppm")" 800x480 1200 0 </dev/null
/usr/bin/python3 -c 'import sys; from PIL import Image
expected = Image.open(sys.argv[1]).convert("RGB").tobytes()
for path in sys.argv[2:]:
    if open(path, "rb").read() != b"P6\n800 480\n255\n" + expected:
        sys.exit(path + ": other pixels than the build'"'"'s qorwarp")' \
    expected.png linked.ppm loaded.ppm
echo ".zip: both example hosts, built against it, warp the sample to the build's pixels under Wine"
