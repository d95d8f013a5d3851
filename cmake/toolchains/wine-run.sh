#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under wine in a prefix of its own, made once on
# first use (tests start in parallel, so the making is locked).  Wine's
# offers to install Mono and Gecko are turned off: nothing here needs them,
# and with no display they would wait for ever.  Its menu builder, which
# writes into $HOME, is off too, and so is its debugger: a program that
# crashes must end and fail its test, not wait in winedbg.
# A 32-bit program where only 64-bit wine is installed fails here: wine64
# would end at once with status 0, and the test would pass unrun.
#   wine-run.sh PREFIX program.exe [arguments]
set -e
prefix=$1
shift
# The PE header's machine field: 14c for i386, 8664 for x86-64.
at=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
machine=$(od -An -tx2 -j$((at + 4)) -N2 "$1" | tr -d ' ')
if [ "$machine" = "014c" ] && [ ! -x /usr/lib/wine/wine ]; then
    echo "wine-run.sh: $1 is a 32-bit program and this machine has no 32-bit wine (wine32:i386)" >&2
    exit 1
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe,winedbg.exe=d"
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
mkdir -p "$prefix"
flock "$prefix/.lock" sh -c '[ -f "$WINEPREFIX/.made" ] || { "$0" wineboot -u >/dev/null 2>&1; "${0%/*}/wineserver" -w 2>/dev/null || wineserver -w; touch "$WINEPREFIX/.made"; }' "$wine"
exec "$wine" "$@"
