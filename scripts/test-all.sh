#!/usr/bin/env bash
# Builds everything and runs every test: the Linux suite, then each further suite in
# scripts/suites/ (in name order). Fails when any test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" --timeout 600
for suite in "$root"/scripts/suites/*.sh; do
    [[ -e "$suite" ]] || continue
    echo "== $(basename "$suite" .sh)"
    bash "$suite"
done
