#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Instructions per call of every exported function on its typical and worst
# input, and of the ways a host would do without the library, counted by
# callgrind (exact and repeatable, unlike times).
#   bench/instructions.sh [--check] [BUILD_DIR]    (default: build/bench)
# With --check it fails unless every count meets the library's targets and
# the instruction columns of docs/performance.md show these very counts.
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi
build=${1:-build/bench}
calls=10000

[ -f "$build/CMakeCache.txt" ] || cmake --preset bench >/dev/null
cmake --build "$build" --target tunepitch-instructions >/dev/null
driver=$build/bench/tunepitch-instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

counts=$out/counts
printf '%-46s %12s\n' "case" "instr/call"
"$driver" --list | while read -r name function; do
    file=$out/callgrind.out
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$file" \
        "$driver" "$name" "$calls" 2>/dev/null
    # The function's inclusive count: its own instructions and all it calls.
    # awk reads to the end: leaving early would end callgrind_annotate by
    # SIGPIPE, which pipefail reports (as it did once the library carried
    # debug information, and with it a longer report).
    total=$(callgrind_annotate --inclusive=yes --threshold=100 "$file" 2>/dev/null |
        awk -v f="$function" '!found { for (i = 2; i <= NF; ++i) if ($i ~ (":" f "(\\(|$| )") || $i ~ (":" f "$")) { gsub(",", "", $1); print $1; found = 1; break } }')
    if [ -z "$total" ]; then
        echo "no count for $function in $name" >&2
        exit 1
    fi
    awk -v n="$name" -v t="$total" -v c="$calls" 'BEGIN { printf "%-46s %12.1f\n", n, t / c }' | tee -a "$counts"
done

$check || exit 0
# The targets: at most 100 for every call; snapping to a name at most 80
# and at most 0.6 times the log2 way; snapping to a frequency, and a name's
# or a triple's frequency, at most 60.
awk '
    { count[$1] = $2 }
    END {
        bad = 0
        for (c in count)
            if (c !~ /^user:/ && count[c] > 100) { print "over 100: " c; bad = 1 }
        limit["convertApproxFreqToPitchString/typical"] = 80
        limit["convertApproxFreqToPitchFreq/typical"] = 60
        limit["convertApproxFreqToPitchFreq/worst"] = 60
        limit["convertPitchStringToFreq/typical"] = 60
        limit["convertPitchToFreq/typical"] = 60
        for (c in limit) if (count[c] > limit[c]) { print "over " limit[c] ": " c; bad = 1 }
        ratio = count["convertApproxFreqToPitchString/typical"] / count["user:nearestNoteName/typical"]
        if (ratio > 0.6) { print "snapping to a name is " ratio " of the log2 way"; bad = 1 }
        if (bad) exit 1
        printf "targets met; snapping to a name takes %.2f of the log2 way\n", ratio
    }' "$counts"

# The performance page's table must show what was just measured, so that
# it cannot drift from the code.
awk -v counts="$counts" '
    BEGIN { while ((getline line < counts) > 0) { split(line, f, " "); count[f[1]] = f[2] } }
    /^\| `[A-Za-z]+` \| [0-9]+ \| / {
        name = $2; gsub("`", "", name)
        for (col = 4; col <= 6; col += 2) {
            kind = col == 4 ? "typical" : "worst"
            if ($col == "–") continue
            measured = count[name "/" kind]
            if (measured == "") { print "docs/performance.md names " name "/" kind ", which is not measured"; bad = 1; continue }
            if ($col + 0 != int(measured + 0.5)) { print "docs/performance.md shows " $col " for " name "/" kind ", measured " measured; bad = 1 }
            ++checked
        }
    }
    END {
        if (checked == 0) { print "no instruction table found in docs/performance.md"; exit 1 }
        if (bad) exit 1
        printf "docs/performance.md instruction table matches (%d counts)\n", checked
    }' docs/performance.md
