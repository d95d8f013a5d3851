#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a fresh tree and holds every installed ELF binary
# to Debian's hardening (hardening-check, from devscripts): PIE, the stack
# protector, fortified C library calls, full RELRO and binding at load.
# Each must also be stripped, with a link to its separate debug file, which
# must hold the debug information, and every compilation unit linked into
# it, the vendored FFT's included, must have been compiled with the stack
# protector (the options its debug information records).  Two answers are
# taken as they are meant: no stack protector in a binary whose units were
# all compiled with one (the compiler found nothing to guard), and
# fortify's "only unprotected functions found", which is what it says of
# calls whose sizes no compiler can know.  Debian 12 does not
# build with -fcf-protection, so that check is left out.
#   check_hardening.sh BUILD_DIR
set -euo pipefail
build=$1
command -v hardening-check >/dev/null || { echo "hardening-check not found (Debian: devscripts): not checked"; exit 77; }
prefix=$build/hardening-install
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mapfile -t binaries < <(find "$prefix" -type f -not -path '*/.debug/*' -exec sh -c 'head -c4 "$1" | grep -q "ELF"' _ {} \; -print | sort)
((${#binaries[@]})) || fail "nothing installed is an ELF binary"
for binary in "${binaries[@]}"; do
    name=${binary#"$prefix"/}
    debug=$(dirname "$binary")/.debug/$(basename "$binary").debug
    sections=$(readelf -SW "$binary")
    grep -q '\.gnu_debuglink' <<<"$sections" || fail "$name has no link to a debug file"
    grep -qE '\.(symtab|debug_info) ' <<<"$sections" && fail "$name is not stripped"
    if [ ! -f "$debug" ] || ! readelf -SW "$debug" 2>/dev/null | grep -q '\.debug_info '; then
        fail "$name has no debug information in $debug"
        continue
    fi
    # One line per compilation unit: its recorded options, or "?".
    units=$(readelf --debug-dump=info "$debug" 2>/dev/null |
        awk '/DW_TAG_compile_unit/ { if (unit) print unit; unit = "?" } unit == "?" && /DW_AT_producer/ { unit = $0 }
             END { if (unit) print unit }')
    unguarded=$(grep -vc -- -fstack-protector-strong <<<"$units" || true)
    ((unguarded == 0)) || fail "$name: $unguarded of its compilation units were compiled without the stack protector"
    # Calls that fortify always replaces, whatever it knows of sizes: one
    # left plain was compiled without it.
    plain=$(hardening-check --nocfprotection --verbose "$binary" 2>/dev/null |
        sed -n 's/^[[:space:]]*unprotected: //p' | grep -xE '(sig)?longjmp|v?f?printf|v?dprintf|v?syslog' || true)
    [ -z "$plain" ] || fail "$name calls unfortified $(tr '\n' ' ' <<<"$plain")"
    report=$(hardening-check --nocfprotection "$binary" 2>/dev/null || true)
    echo "$report"
    while read -r line; do
        case $line in
        *"(ignored)") ;;
        "Stack protected: no, not found!") ;; # every unit compiled with it, checked above
        "Fortify Source functions: no, only unprotected functions found!") ;;
        *": no"* | *"no, "*) fail "$name: $line" ;;
        esac
    done < <(sed -n 's/^ //p' <<<"$report")
done
((failures == 0)) && echo "hardened: ${#binaries[@]} installed binaries"
exit $((failures != 0))
