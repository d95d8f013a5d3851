#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy (.clang-tidy) over every source of a clang build.
#   scripts/check-tidy.sh [BUILD_DIR]    (default: build/clang, configured if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/clang}
[ -f "$build/compile_commands.json" ] || cmake --preset clang >/dev/null
# The generated version header must exist before the sources can be read.
cmake --build "$build" --target tunepitch >/dev/null
sources=$(grep -o '"file": "[^"]*"' "$build/compile_commands.json" | cut -d'"' -f4 | grep -v "/$build/" | sort -u)
# The project's headers, anchored at this tree: a tree that itself lies in
# a folder named src or include must not take in the tests' headers.
root=$(pwd | sed 's/[][\.*^$+?(){}|]/\\&/g')
filter="^$root/(src|include)/"
# One file per clang-tidy, as many at once as there are cores.
status=0
printf '%s\n' $sources | xargs -P "$(nproc)" -I{} clang-tidy -p "$build" --quiet --header-filter="$filter" {} 2>/dev/null ||
    status=1
[ $status -eq 0 ] && echo "tidy: clean ($(printf '%s\n' $sources | wc -l) files)"
exit $status
