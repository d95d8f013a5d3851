#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A universal (arm64 and x86_64) dylib and static archive, as macOS plugins
# ship them, made by llvm-lipo from the two macOS builds, and checked: both
# slices there, each with the fifteen functions (the dylib exporting
# nothing else).
#   scripts/macos-universal.sh          (after the macos-arm64 and macos-x86_64 presets; needs ZIG)
set -euo pipefail
cd "$(dirname "$0")/.."
lipo=$(command -v llvm-lipo-14 || command -v llvm-lipo)
nm=$(command -v llvm-nm-14 || command -v llvm-nm)
out=build/macos-universal
mkdir -p "$out"
for arch in arm64 x86_64; do
    target=$([ $arch = arm64 ] && echo aarch64-macos || echo x86_64-macos)
    cmake -S . -B "build/macos-$arch-static" --toolchain cmake/toolchains/zig-macos.cmake -DTUNEPITCH_ZIG_TARGET=$target \
        -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release -DTUNEPITCH_BUILD_TESTS=OFF -DTUNEPITCH_BUILD_TUNER=OFF -DTUNEPITCH_BUILD_EXAMPLES=OFF \
        -G Ninja >/dev/null
    cmake --build "build/macos-$arch-static" >/dev/null
done
"$lipo" -create build/macos-arm64/libtunepitch.1.dylib build/macos-x86_64/libtunepitch.1.dylib -output "$out/libtunepitch.1.dylib"
"$lipo" -create build/macos-arm64-static/libtunepitch.a build/macos-x86_64-static/libtunepitch.a -output "$out/libtunepitch.a"
expected=$(cut -d' ' -f1 src/boundary/exports.txt | sort | sed 's/^/_/')
for file in "$out/libtunepitch.1.dylib" "$out/libtunepitch.a"; do
    archs=$("$lipo" -archs "$file" | xargs)
    [ "$archs" = "x86_64 arm64" ] || [ "$archs" = "arm64 x86_64" ] || { echo "$file: slices $archs"; exit 1; }
    for arch in arm64 x86_64; do
        names=$("$nm" -gUj --arch=$arch "$file" | grep -v ':$' | grep . | sort)
        if [ "${file##*.}" = dylib ]; then
            [ "$names" = "$expected" ] || { echo "$file ($arch) exports:"; echo "$names"; exit 1; }
        else  # the archive's objects also hold the library's own hidden symbols
            missing=$(comm -23 <(echo "$expected") <(echo "$names"))
            [ -z "$missing" ] || { echo "$file ($arch) lacks $missing"; exit 1; }
        fi
    done
    echo "$file: $archs, the fifteen exports in each slice"
done
