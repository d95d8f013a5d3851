// SPDX-License-Identifier: MIT
// The sweep's inputs, each domain as a visit over every one of them in a
// fixed order, and the digests it writes: shared by the GoogleTest sweep
// (sweep_test.cpp) and the firmware sweep of a board too small for
// GoogleTest (firmware_sweep.cpp), which cannot hold the inputs in memory.
// A visit returns false to stop.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>

#include "invariants.hpp"
#include "tables.hpp"

namespace sweep {

// Sixteen hex digits and a newline, written by hand: newlib-nano's printf
// has no long long.
inline void writeDigest(const char *domain, std::uint64_t digest) {
    char path[32], line[18];
    std::snprintf(path, sizeof path, "sweep-%s.digest", domain);
    for (int i = 15; i >= 0; --i, digest >>= 4) line[i] = "0123456789abcdef"[digest & 0xf];
    line[16] = '\n';
    line[17] = 0;
    if (std::FILE *f = std::fopen(path, "wb")) {
        std::fputs(line, f);
        std::fclose(f);
    }
}

// Bytes 1..255 in the given direction.
inline int byteAt(int i, bool backward) { return backward ? 255 - i : 1 + i; }

// All 1 + 255 + 255^2 + 255^3 texts of length 0 to 3 without a NUL.
template <class Visit>
void texts(bool backward, Visit visit) {
    char s[4] = {0, 0, 0, 0};
    for (int n = 0; n <= 3; ++n) {
        const std::size_t length = static_cast<std::size_t>(backward ? 3 - n : n);
        const int last = length >= 1 ? 255 : 1, middle = length >= 2 ? 255 : 1, first = length == 3 ? 255 : 1;
        for (int i = 0; i < first; ++i)
            for (int j = 0; j < middle; ++j)
                for (int k = 0; k < last; ++k) {
                    s[length] = 0;
                    if (length == 3) s[0] = static_cast<char>(byteAt(i, backward));
                    if (length >= 2) s[length - 2] = static_cast<char>(byteAt(j, backward));
                    if (length >= 1) s[length - 1] = static_cast<char>(byteAt(k, backward));
                    if (!visit(s, length)) return;
                }
    }
}

// The octaves of the (letter, modifier) sweep: the extremes, then -11 to 11.
inline constexpr int extremeOctaves[] = {INT_MIN, INT_MIN + 1, -1000, 99, 100, 1000, INT_MAX - 1, INT_MAX};
inline constexpr std::size_t tripleOctaveCount = std::size(extremeOctaves) + 23;
inline int tripleOctave(std::size_t i) {
    return i < std::size(extremeOctaves) ? extremeOctaves[i] : static_cast<int>(i - std::size(extremeOctaves)) - 11;
}

// Every (letter, modifier) byte pair at each of those octaves.
template <class Visit>
void triples(bool backward, Visit visit) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (std::size_t o = 0; o < tripleOctaveCount; ++o) {
                const char pitchClass = static_cast<char>(backward ? 255 - a : a);
                const char mod = static_cast<char>(backward ? 255 - b : b);
                if (!visit(pitchClass, mod, tripleOctave(backward ? tripleOctaveCount - 1 - o : o))) return;
            }
}

// The int limits, then every MIDI note from -65536 to 65536.
inline constexpr int extremeNotes[] = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
inline constexpr std::size_t midiNoteCount = std::size(extremeNotes) + 2 * 65536 + 1;
template <class Visit>
void midiNotes(bool backward, Visit visit) {
    for (std::size_t i = 0; i < midiNoteCount; ++i) {
        const std::size_t at = backward ? midiNoteCount - 1 - i : i;
        const int note =
            at < std::size(extremeNotes) ? extremeNotes[at] : static_cast<int>(at - std::size(extremeNotes)) - 65536;
        if (!visit(note)) return;
    }
}

// The doubles at every edge: the special values, then each bin bound and
// the fold threshold at every power of two that stays finite, with their
// neighbours.  Computed here, so in the caller's floating-point environment.
template <class Visit>
void edgeDoubles(Visit visit) {
    using limits = std::numeric_limits<double>;
    const double special[] = {0.0,
                              -0.0,
                              limits::infinity(),
                              -limits::infinity(),
                              limits::quiet_NaN(),
                              -limits::quiet_NaN(),
                              limits::signaling_NaN(),
                              std::nan("0x5ca1e"),
                              limits::denorm_min(),
                              0x1p-1060,
                              std::nextafter(limits::min(), 0.0),
                              limits::min(),
                              limits::max(),
                              -limits::max(),
                              1.0,
                              440.0,
                              441.3};
    for (const double d : special)
        if (!visit(d)) return;
    for (std::size_t e = 0; e <= std::size(tables::binBounds); ++e) {
        const double edge = e < std::size(tables::binBounds) ? tables::binBounds[e] : tables::foldThreshold;
        for (int k = -2; k <= 1020; ++k) {
            const double scaled = std::ldexp(edge, k);
            if (std::isinf(scaled)) break;
            if (!visit(scaled) || !visit(std::nextafter(scaled, 0.0)) ||
                !visit(std::nextafter(scaled, limits::infinity())))
                return;
        }
    }
}

// Every result that is a double, or that is found by comparing doubles,
// hashed in one order: the edge doubles through both snapping functions,
// every (letter, modifier) byte pair at the sweep's octaves and every valid
// pair at each octave from -1100 to 1100 through convertPitchToFreq, and
// every short name through convertPitchStringToFreq.  forEachDouble(f)
// calls f on each edge double: made beforehand where the digest is taken
// under other floating-point environments, so that the loop itself does no
// floating-point arithmetic.
template <class ForEachDouble>
std::uint64_t floatingPointDigest(ForEachDouble forEachDouble) {
    invariants::Hash h;
    forEachDouble([&](double d) {
        h.add(convertApproxFreqToPitchFreq(d)).add(convertApproxFreqToPitchString(d));
        return true;
    });
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (std::size_t o = 0; o < tripleOctaveCount; ++o)
                h.add(convertPitchToFreq(static_cast<char>(a), static_cast<char>(b), tripleOctave(o)));
    for (const char letter : "ABCDEFGabcdefg")
        if (letter != 0)
            for (const char mod : {'\0', ' ', '#', 'b'})
                for (int octave = -1100; octave <= 1100; ++octave) h.add(convertPitchToFreq(letter, mod, octave));
    char name[4];
    for (const char letter : "ABCDEFGabcdefgH")
        if (letter != 0)
            for (const char *mod : {"", "#", "b", " ", "x"})
                for (char digit = '0'; digit <= '9'; ++digit) {
                    std::size_t n = 0;
                    name[n++] = letter;
                    if (*mod != 0) name[n++] = *mod;
                    name[n++] = digit;
                    name[n] = 0;
                    h.add(convertPitchStringToFreq(name));
                }
    return h.h;
}

}  // namespace sweep
