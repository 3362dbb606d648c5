#!/usr/bin/env bash
# Builds the plug-in and qorwarp, then makes the pictures of docs/qorwarp.md (its studies) from the
# bundled sample: the contact sheet of a sweep, the driver's view of the warped test card with its
# difference map, and the density map under "Bilinear". ffmpeg (scripts/packages/video.txt)
# reduces each to a palette of a few dozen colours, so that they stay small.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" --no-tests
"$root/scripts/setup.sh" video
qorwarp="$root/build/tools/qorwarp/qorwarp"
sample="$root/examples/sample.warp"
card="$root/examples/test-card.png"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$qorwarp" sweep -w "$sample" -i "$card" -o "$work/sweep" --pgu 800x480 -q
"$qorwarp" warp -w "$sample" -i "$card" -o "$work/warped.png" --pgu 800x480 --height 1200 -q
"$qorwarp" preview -w "$sample" --height 1200 -i "$work/warped.png" --compare "$card" \
    -o "$work/preview.png" -q
"$qorwarp" density -w "$sample" --pgu 800x480 --height 1200 --algorithm bilinear \
    -o "$work/density.png" -q

# picture COLOURS SOURCE NAME: SOURCE with at most COLOURS colours as docs/images/NAME.
picture() {
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$2" \
        -vf "split[a][b];[a]palettegen=max_colors=$1:stats_mode=full[p];[b][p]paletteuse=dither=none" \
        "$root/docs/images/$3"
    echo "docs/images/$3"
}
picture 64 "$work/sweep/contact-sheet.png" sweep-contact-sheet.png
picture 32 "$work/preview.png" preview.png
picture 32 "$work/preview-difference.png" preview-difference.png
picture 32 "$work/density.png" density.png
