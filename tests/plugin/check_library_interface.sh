#!/usr/bin/env bash
# Checks the dynamic symbols and the needed libraries of the built plug-in.
set -euo pipefail
library="$1"
expected="GetAlgoDescription GetAlgoNumber GetErrorDescription GetPluginDescription GetPluginGUID GetPluginType Init Release Run SetDataDouble SetDataString SetDataUnsignedChar SetDataUnsignedInt"
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [[ "$exported" != "$expected" ]]; then
    echo "exported symbols differ:"
    echo "  expected: $expected"
    echo "  found:    $exported"
    exit 1
fi
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for dependency in $needed; do
    case "$dependency" in
        libc.so.*|libm.so.*|ld-linux*.so.*) ;;
        *) echo "unexpected needed library: $dependency"; exit 1 ;;
    esac
done
echo "exports: $exported"
echo "needs: $needed"
