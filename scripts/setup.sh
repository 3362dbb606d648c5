#!/usr/bin/env bash
# Installs the Debian packages of the named package lists that this machine lacks, then runs each
# named list's set-up step where it has one:
#   scripts/setup.sh base tools    # scripts/packages/base.txt and tools.txt
#   scripts/setup.sh               # every list, scripts/packages/*.txt
# A list is scripts/packages/<name>.txt (one package per line, # starts a comment); its set-up step,
# scripts/packages/<name>.sh, runs after the packages are in place, every time (it must be quick
# and harmless to repeat).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
names=("$@")
if ((${#names[@]} == 0)); then
    for list in "$here"/packages/*.txt; do
        names+=("$(basename "$list" .txt)")
    done
fi
for name in "${names[@]}"; do
    if [[ ! -f "$here/packages/$name.txt" ]]; then
        echo "setup.sh: error: no package list $name (scripts/packages/$name.txt)" >&2
        exit 2
    fi
done

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
missing=()
for name in "${names[@]}"; do
    while read -r package _; do
        [[ -z "$package" || "$package" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done <"$here/packages/$name.txt"
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for name in "${names[@]}"; do
    if [[ -f "$here/packages/$name.sh" ]]; then
        $sudo bash "$here/packages/$name.sh"
    fi
done
