#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under wine in a prefix of its own, made once on
# first use (tests start in parallel, so the making is locked).  Wine's
# offers to install Mono and Gecko are turned off: nothing here needs them,
# and with no display they would wait for ever.
#   wine-run.sh PREFIX program.exe [arguments]
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
mkdir -p "$prefix"
flock "$prefix/.lock" sh -c '[ -f "$WINEPREFIX/.made" ] || { "$0" wineboot -u >/dev/null 2>&1; "${0%/*}/wineserver" -w 2>/dev/null || wineserver -w; touch "$WINEPREFIX/.made"; }' "$wine"
exec "$wine" "$@"
