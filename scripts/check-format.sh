#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails on any difference between the sources and clang-format's layout.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run --Werror
echo "format: clean"
