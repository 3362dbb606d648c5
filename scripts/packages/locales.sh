#!/usr/bin/env bash
# Generates de_DE.UTF-8, a locale whose decimal point is a comma, for the tests that set it as a
# host may. scripts/setup.sh runs this (as root) after installing locales.txt; a locale already
# generated is kept.
set -euo pipefail
if locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    exit 0
fi
echo "Generating the locale de_DE.UTF-8"
localedef --inputfile=de_DE --charmap=UTF-8 de_DE.UTF-8
