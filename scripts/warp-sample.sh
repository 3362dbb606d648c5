#!/usr/bin/env bash
# Builds the plug-in and qorwarp, then warps the bundled test card through the bundled sample
# warping file (section 2: driver height 1200 mm, mirror rotation 0 degrees) for an 800 x 480 PGU,
# replacing the picture of an earlier run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" --no-tests
mkdir -p "$root/out"
output="$root/out/sample-warped.png"
"$root/build/tools/qorwarp/qorwarp" warp \
    --warping "$root/examples/sample.warp" \
    --input "$root/examples/test-card.png" \
    --output "$output" \
    --pgu 800x480 --height 1200 --rotation 0 --force
echo
echo "The warped test card is $output"
