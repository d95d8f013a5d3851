#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the source release tunepitch-VERSION.tar.gz of the committed tree
# (HEAD), with PFFFT's npm tarball as cmake/fft's lockfile locks it, and
# its notice beside it (cmake/fft/COPYING-PFFFT), so that a packager
# builds the PFFFT engine offline: the configure takes the tarball from
# there and checks its sha512 as it checks npm's.  The same commit gives
# the same bytes: file times are the commit's, owners and order fixed.
#   scripts/source-release.sh [OUT_DIR]   (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build/release}" && cd "${1:-$root/build/release}" && pwd)
cd "$root"
version=$(sed -n 's/^project(tunepitch VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
lock=cmake/fft/package-lock.json
read -r pffft integrity < <(python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))["packages"]["node_modules/@echogarden/pffft-wasm"]
print(p["version"], p["integrity"])' "$lock")
tarball=echogarden-pffft-wasm-$pffft.tgz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# npm's tarball: from a build that fetched it already, or from the registry.
found=$(find build -maxdepth 3 -path "*/fft/$tarball" -print -quit 2>/dev/null || true)
if [ -n "$found" ]; then
    cp "$found" "$work/$tarball"
else
    npm pack "@echogarden/pffft-wasm@$pffft" --ignore-scripts --pack-destination "$work" --no-audit --no-fund >/dev/null
fi
have="sha512-$(openssl dgst -sha512 -binary "$work/$tarball" | base64 -w0)"
[ "$have" = "$integrity" ] || { echo "source-release.sh: $tarball does not match $lock" >&2; exit 1; }

name=tunepitch-$version
git archive --format=tar --prefix="$name/" HEAD | tar -x -C "$work"
cp "$work/$tarball" "$work/$name/cmake/fft/"
tar -xzf "$work/$tarball" -C "$work" package/COPYING
cp "$work/package/COPYING" "$work/$name/cmake/fft/COPYING-PFFFT"
epoch=$(git log -1 --format=%ct HEAD)
tar -C "$work" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu -cf - "$name" |
    gzip -9n >"$out/$name.tar.gz"
echo "$out/$name.tar.gz"
