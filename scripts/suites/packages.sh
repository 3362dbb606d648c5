#!/usr/bin/env bash
# The installed package, as a user gets it: installs the Linux suite's build into a temporary
# prefix and moves it elsewhere (every installed path is relative), then from another folder runs
# the installed qorwarp, builds the example hosts against the package through find_package and
# through pkg-config, and runs the tests of the installed Python module (pytest), which compare
# the module's and the hosts' warps with the installed qorwarp's byte for byte; finally installs
# the module from its folder with pip, without a network, into a virtual environment and runs the
# same tests there. Nothing is taken from the build folder but what cmake --install copies.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QOR_LINUX_BUILD_DIR:-$root/build}" # the Linux suite's build
"$root/scripts/setup.sh" tests python
python=/usr/bin/python3 # Debian's, with Debian's numpy, pytest and Pillow
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/installed" >/dev/null
prefix="$scratch/moved-prefix"
mv "$scratch/installed" "$prefix"
plugin="$prefix/lib/libQORPlugin.so"
examples="$prefix/share/doc/QORPlugin/examples"
mkdir "$scratch/work"
cd "$scratch/work"

# The installed qorwarp loads the installed plug-in, not the build's.
LD_DEBUG=files "$prefix/bin/qorwarp" warp --warping "$examples/sample.warp" \
    --input "$examples/test-card.png" --output warped.png --pgu 800x480 --height 1200 \
    --rotation 0 >/dev/null 2>loader.log
if ! grep -q "file=$plugin \[0\]; *dynamically loaded" loader.log; then
    echo "the installed qorwarp did not load the installed plug-in $plugin:" >&2
    grep 'dynamically loaded' loader.log >&2 || true
    exit 1
fi
echo "installed qorwarp: warped the sample with the installed plug-in"

# The example hosts through the CMake package and through pkg-config.
cmake -S "$examples/host" -B host-cmake -DCMAKE_PREFIX_PATH="$prefix" >host-cmake.log 2>&1 ||
    { cat host-cmake.log >&2; exit 1; }
cmake --build host-cmake >>host-cmake.log 2>&1 || { cat host-cmake.log >&2; exit 1; }
cp -r "$examples/host" host-make
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make -s -C host-make >host-make.log 2>&1 ||
    { cat host-make.log >&2; exit 1; }
hosts="$PWD/host-cmake/warp_ppm_linked:$PWD/host-cmake/warp_ppm_loaded"
hosts+=":$PWD/host-make/warp_ppm_linked:$PWD/host-make/warp_ppm_loaded"

# The installed module, then the module installed with pip from a copy of its folder.
export QORWARP="$prefix/bin/qorwarp" QOR_SAMPLE_DIR="$examples" PYTHONDONTWRITEBYTECODE=1
pytest=(-m pytest -q -p no:cacheprovider)
PYTHONPATH="$prefix/lib/python3/dist-packages" QOR_INSTALLED_PLUGIN="$plugin" \
    QOR_EXAMPLE_HOSTS="$hosts" "$python" "${pytest[@]}" "$root/python/tests"
cp -r "$root/python" "$scratch/python-source"
"$python" -m venv --system-site-packages "$scratch/venv"
"$scratch/venv/bin/python" -m pip install -q --no-build-isolation --no-index \
    "$scratch/python-source"
"$scratch/venv/bin/python" -c 'import sys, qorplugin
assert qorplugin.__file__.startswith(sys.prefix), qorplugin.__file__' # not the source folder's
QORPLUGIN_LIBRARY="$plugin" "$scratch/venv/bin/python" "${pytest[@]}" \
    "$root/python/tests/test_qorplugin.py"
