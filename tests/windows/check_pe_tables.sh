#!/usr/bin/env bash
# Checks the tables of Windows executables with objdump.
#   check_pe_tables.sh exports OBJDUMP DLL
#     The DLL exports exactly the thirteen functions, each by its plain name (no decoration, no
#     entry reachable by ordinal only).
#   check_pe_tables.sh imports OBJDUMP FILE_OR_FOLDER...
#     Each DLL and program (folders are searched, Wine prefixes and CMake's scratch folders left
#     out) imports from Windows system DLLs (and QORPlugin.dll) only, so none needs a MinGW
#     runtime DLL beside it.
set -euo pipefail
mode=$1
objdump=$2
shift 2

if [[ "$mode" == exports ]]; then
    dump=$("$objdump" -p "$1")
    expected="GetAlgoDescription
GetAlgoNumber
GetErrorDescription
GetPluginDescription
GetPluginGUID
GetPluginType
Init
Release
Run
SetDataDouble
SetDataString
SetDataUnsignedChar
SetDataUnsignedInt"
    # The names of the [Ordinal/Name Pointer] Table, one "[ n] Name" line each.
    names=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {table = 1; next}
                 table && /^[[:space:]]*\[[[:space:]]*[0-9]+\]/ {print $NF; next}
                 table {table = 0}' <<<"$dump" | sort)
    addresses=$(awk '/Export Address Table --/ {table = 1; next}
                     table && /^[[:space:]]*\[[[:space:]]*[0-9]+\]/ {n++; next}
                     table {table = 0}
                     END {print n + 0}' <<<"$dump")
    if [[ "$names" != "$expected" ]]; then
        echo "exported names differ from the thirteen functions:" >&2
        diff <(echo "$expected") <(echo "$names") >&2 || true
        exit 1
    fi
    if [[ "$addresses" != 13 ]]; then
        echo "$addresses export addresses for 13 names: some entry has no name" >&2
        exit 1
    fi
    echo "exports: the thirteen functions by name"
    exit 0
fi

if [[ "$mode" == imports ]]; then
    files=()
    for item in "$@"; do
        if [[ -d "$item" ]]; then
            while IFS= read -r file; do
                files+=("$file")
            done < <(find "$item" \( -name 'wine-prefix*' -o -name CMakeFiles \) -prune -o \
                -type f \( -iname '*.exe' -o -iname '*.dll' \) -print | sort -u)
        else
            files+=("$item")
        fi
    done
    mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
    allowed='^(qorplugin|kernel32|user32|advapi32|shell32|ole32|oleaut32|ws2_32|bcrypt|ntdll|msvcrt|ucrtbase|api-ms-win-(crt|core)-[a-z0-9-]+)\.dll$'
    failed=0
    for file in "${files[@]}"; do
        dlls=$("$objdump" -p "$file" | awk '/DLL Name:/ {print $3}')
        [[ -n "$dlls" ]] || { echo "$file: no import table found" >&2; failed=1; continue; }
        for dll in $dlls; do
            if ! grep -qiE "$allowed" <<<"$dll"; then
                echo "$file imports $dll, which is no Windows system DLL" >&2
                failed=1
            fi
        done
        echo "$(basename "$file"): $(echo $dlls)"
    done
    ((${#files[@]} > 0)) || { echo "nothing to check" >&2; exit 1; }
    exit $failed
fi

echo "unknown mode $mode" >&2
exit 2
