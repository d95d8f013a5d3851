#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the source release (scripts/source-release.sh, of HEAD) twice
# with reprotest, which varies what the Reproducible Builds project
# varies: the build path, time zone, locale, umask, home, file order, CPU
# count and more, and with TUNEPITCH_REPRO_USER (an existing user; sudo)
# the user too.  The npm registry is out of reach, so the PFFFT engine is
# built from the release's own copy.  Each build installs every installed
# file: the shared and static libraries, the demo, tunepitch-tune and the
# LV2 bundle, and the Windows DLLs of clang and GCC for x86-64 and x86 with
# their import libraries and debug files.  Fails, with diffoscope's
# report, unless both install the same bytes.  Not the Windows on ARM64
# DLL, which zig links with its time in it (docs/platforms.md).  Exits 77
# without reprotest or diffoscope.
#   scripts/check-reproducible.sh [WORK_DIR]   (default: build/reproducible)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in reprotest diffoscope; do
    command -v $tool >/dev/null || { echo "$tool not found (Debian: $tool): not checked"; exit 77; }
done
work=${1:-$root/build/reproducible}
rm -rf "$work"
mkdir -p "$work"
release=$("$root/scripts/source-release.sh" "$work")
tar -xzf "$release" -C "$work"
source=$work/$(basename "$release" .tar.gz)

# One build: each configuration installed into out/NAME.
cat >"$source/reproducible-build.sh" <<'BUILD'
set -eu
export npm_config_offline=true npm_config_registry=http://127.0.0.1:9/
build() {
    name=$1
    shift
    cmake -S . -B "_build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTUNEPITCH_BUILD_TESTS=OFF "$@" >/dev/null
    cmake --build "_build/$name" >/dev/null
    DESTDIR="$PWD/out/$name" cmake --install "_build/$name" --prefix /usr >/dev/null
}
build native -DTUNEPITCH_FFT=pffft
build static -DBUILD_SHARED_LIBS=OFF -DTUNEPITCH_BUILD_TUNER=OFF -DTUNEPITCH_BUILD_EXAMPLES=OFF
for toolchain in x86_64-w64-mingw32 i686-w64-mingw32 x86_64-w64-mingw32-gcc i686-w64-mingw32-gcc; do
    build "$toolchain" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$toolchain.cmake" -DTUNEPITCH_BUILD_TUNER=OFF
done
BUILD

# Not the clock: under faketime ninja finds its manifest dirty for ever
# (nothing built reads the time; the source release's own times are the
# commit's).
vary=(--vary=-time)
[ -n "${TUNEPITCH_REPRO_USER:-}" ] && vary+=("--vary=user_group.available+=$TUNEPITCH_REPRO_USER:$TUNEPITCH_REPRO_USER")
# The host and domain names are varied in a user namespace, which some
# machines refuse (a chroot, a container): then those two stay as they are.
if ! unshare -r --uts true 2>/dev/null; then
    echo "no user namespace here: the host and domain names are not varied"
    vary+=(--vary=-domain_host)
fi
cd "$work"
reprotest "${vary[@]}" --min-cpus="$(nproc)" --store-dir="$work/artifacts" -s "$source" "sh reproducible-build.sh" "out" -- null
