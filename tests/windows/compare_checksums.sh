#!/usr/bin/env bash
# Runs the Linux build's warp_checksums and the Windows build's (through the command given, e.g.
# under Wine) and fails unless they print the same lines.
# Usage: compare_checksums.sh LINUX_PROGRAM WINDOWS_COMMAND...
set -euo pipefail
linux_program=$1
shift
if [[ ! -x "$linux_program" ]]; then
    echo "missing $linux_program: build the Linux build first (scripts/test-all.sh does)" >&2
    exit 1
fi
linux=$("$linux_program")
windows=$("$@" | tr -d '\r')
echo "Linux:"
echo "$linux"
if [[ -z "$linux" || "$linux" != "$windows" ]]; then
    echo "Windows:"
    echo "$windows"
    echo "the Windows build's output differs from the Linux build's" >&2
    exit 1
fi
echo "Windows: the same"
