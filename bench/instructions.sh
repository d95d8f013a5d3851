#!/usr/bin/env bash
# Instructions per call of every exported function on its typical and worst
# input, and of the ways a host would do without the library, counted by
# callgrind (exact and repeatable, unlike times).
#   bench/instructions.sh [BUILD_DIR]    (default: build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
calls=10000

if [ ! -x "$build/bench/tunepitch-instructions" ]; then
    cmake --preset bench >/dev/null
    cmake --build "$build" --target tunepitch-instructions >/dev/null
fi
driver=$build/bench/tunepitch-instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-46s %12s\n' "case" "instr/call"
"$driver" --list | while read -r name function; do
    file=$out/callgrind.out
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" \
        "$driver" "$name" "$calls" 2>/dev/null
    # The function's inclusive count: its own instructions and all it calls.
    total=$(callgrind_annotate --inclusive=yes --threshold=100 "$file" 2>/dev/null |
        awk -v f="$function" '{ for (i = 2; i <= NF; ++i) if ($i ~ (":" f "(\\(|$| )") || $i ~ (":" f "$")) { gsub(",", "", $1); print $1; exit } }')
    if [ -z "$total" ]; then
        echo "no count for $function in $name" >&2
        exit 1
    fi
    awk -v n="$name" -v t="$total" -v c="$calls" 'BEGIN { printf "%-46s %12.1f\n", n, t / c }'
done
