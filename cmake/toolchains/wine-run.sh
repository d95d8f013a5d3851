#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a Windows program under wine in a prefix of its own, made once on
# first use (tests start in parallel, so the making is locked).
#   wine-run.sh PREFIX program.exe [arguments]
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all
wine=$(command -v wine || command -v wine64 || echo /usr/lib/wine/wine64)
mkdir -p "$prefix"
flock "$prefix/.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$0" wineboot -i >/dev/null 2>&1' "$wine"
exec "$wine" "$@"
