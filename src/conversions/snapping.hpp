// SPDX-License-Identifier: MIT
// Snapping a measured frequency to the nearest equal-tempered pitch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "conversions/scaling.hpp"
#include "notation/name.hpp"

namespace tunepitch {

// C1: a measured frequency is halved while it lies above this.
inline constexpr double foldThreshold = 32.7032;

// Bin i (1..12) is the open interval (binBound[i-1], binBound[i]) and holds
// semitone i-1 of octave 0.  A value equal to a bound is in no bin.  Each
// bound is the arithmetic mean, to five decimals, of the pitch frequencies
// on either side (binTarget below; the lowest lies halfway between C0 and
// the B below it, half of 30.8677), so a pitch owns about -49.3 to +50.7
// cents around it.  One bound is kept off the mean on purpose: 16.83755,
// between C0 and C#0, where the mean is 16.83775.
inline constexpr double binBound[semitonesPerOctave + 1] = {
    15.89273, 16.83755, 17.83895, 18.8997, 20.02355, 21.21425, 22.47575,
    23.8122,  25.2281,  26.72825, 28.3176, 30.00145, 31.78545,
};

// What a bin snaps to.  Entry 0 is "no pitch"; entry 13 catches the folded
// values above the last bound, a C played up to half a semitone flat, which
// belong to the C of the next octave.
struct Target {
    double freq;
    NoteName note;
    int octaveShift;  // added to the number of halvings
};

inline constexpr Target binTarget[semitonesPerOctave + 2] = {
    {0.0, {0, 0}, 0},
    {16.3516, namingTable[0], 0},
    {17.3239, namingTable[1], 0},
    {18.354, namingTable[2], 0},
    {19.4454, namingTable[3], 0},
    {20.6017, namingTable[4], 0},
    {21.8268, namingTable[5], 0},
    {23.1247, namingTable[6], 0},
    {24.4997, namingTable[7], 0},
    {25.9565, namingTable[8], 0},
    {27.5, namingTable[9], 0},
    {29.1352, namingTable[10], 0},
    {30.8677, namingTable[11], 0},
    {foldThreshold, namingTable[0], 1},
};

// Everything below works on the bit patterns of positive doubles, whose
// order as integers is their order as numbers, so that no floating-point
// operation runs.

struct Folded {
    std::uint64_t tempFreq;  // bits
    int count;               // halvings made
};

// Folding on the exponent, in constant time.  Halving a normal double
// subtracts 1 from its exponent field and is exact, so the halvings needed
// to bring the value to the threshold or below come straight from the
// distance between the two bit patterns, and tempFreq and count are the
// same as halving one step at a time.
constexpr Folded fold(std::uint64_t bits) {
    constexpr std::int64_t threshold = static_cast<std::int64_t>(bitsOf(foldThreshold));
    const std::int64_t above = static_cast<std::int64_t>(bits) - threshold;
    if (above <= 0) return {bits, 0};
    const int count = static_cast<int>((above - 1) >> significandBits) + 1;
    return {bits - (static_cast<std::uint64_t>(count) << significandBits), count};
}

// The bin search, branch-light: the folded values are cut into cells by
// their top bits (a quarter hertz wide between 16 and 32), narrower than
// any bin, so each cell holds at most one bound.  A cell knows the bin at
// its start and the bound inside it; one comparison finishes the search.
// The first cell holds the lowest bound, so values below it in that cell
// come out as bin 0, no pitch; values below the first cell are out of the
// table's range.
inline constexpr int cellShift = 46;
inline constexpr std::uint64_t firstCell = bitsOf(binBound[0]) >> cellShift;
inline constexpr std::uint64_t cellCount = (bitsOf(foldThreshold) >> cellShift) - firstCell + 1;

constexpr std::uint64_t cellOf(std::uint64_t tempFreq) { return (tempFreq >> cellShift) - firstCell; }

// Side by side, so that one base address serves both lookups.
struct Cells {
    std::uint64_t bound[cellCount];  // the bound inside the cell, or infinity
    std::uint8_t binAtStart[cellCount];
};

// What the single comparison relies on: rising bounds, each in a cell of
// its own.
constexpr bool atMostOneBoundPerCell() {
    for (std::size_t i = 1; i < std::size(binBound); ++i)
        if (binBound[i] <= binBound[i - 1] || cellOf(bitsOf(binBound[i])) == cellOf(bitsOf(binBound[i - 1])))
            return false;
    return true;
}
static_assert(atMostOneBoundPerCell(), "cells must stay narrower than the bins");

constexpr Cells makeCells() {
    Cells t{};
    for (std::uint64_t c = 0; c < cellCount; ++c) {
        t.bound[c] = infinityBits;
        for (const double bound : binBound) {
            if (cellOf(bitsOf(bound)) < c) ++t.binAtStart[c];
            if (cellOf(bitsOf(bound)) == c) t.bound[c] = bitsOf(bound);
        }
    }
    return t;
}

inline constexpr Cells cells = makeCells();

struct Snap {
    unsigned bin;  // index into binTarget, 0 for no pitch
    int count;
};

// NaN, infinity and negative numbers (through the sign bit) all lie at or
// above the bits of infinity; the rest has no pitch up to the lowest bound
// and on any bound.
constexpr Snap snap(double frequency) {
    const std::uint64_t bits = bitsOf(frequency);
    if (bits >= infinityBits) return {0, 0};
    const Folded f = fold(bits);
    const std::uint64_t c = cellOf(f.tempFreq);
    if (c >= cellCount) return {0, 0};  // below the lowest bound, zero and subnormals too
    if (f.tempFreq == cells.bound[c]) return {0, 0};
    return {cells.binAtStart[c] + (f.tempFreq > cells.bound[c] ? 1u : 0u), f.count};
}

inline double snappedFrequency(double frequency) {
    const Snap s = snap(frequency);
    return scaleByPowerOfTwo(binTarget[s.bin].freq, s.count);
}

// Each bin's name in its first octave, written once at compile time.  While
// the octave keeps one digit, the number of halvings is simply added to
// that digit's byte.
inline constexpr std::size_t targetCount = std::size(binTarget);

struct NameTemplates {
    std::uint64_t firstName[targetCount];  // the empty name for bin 0
    std::uint8_t digitShift[targetCount];  // where the digit is, in bits
    std::uint8_t lastCount[targetCount];   // the most halvings that keep one digit
};

constexpr NameTemplates makeNameTemplates() {
    NameTemplates t{};
    for (unsigned i = 0; i < targetCount; ++i) {
        const Target &target = binTarget[i];
        t.firstName[i] = i == 0 ? emptyName().word : writeName(target.note, target.octaveShift).word;
        t.digitShift[i] = static_cast<std::uint8_t>(8 * octavePosition(target.note.modifier));
        t.lastCount[i] = static_cast<std::uint8_t>(highestOneDigitOctave - target.octaveShift);
    }
    return t;
}

inline constexpr NameTemplates nameTemplates = makeNameTemplates();

inline Name snappedName(double frequency) {
    const Snap s = snap(frequency);
    if (s.count <= nameTemplates.lastCount[s.bin]) [[likely]]
        return Name{nameTemplates.firstName[s.bin] + (std::uint64_t(s.count) << nameTemplates.digitShift[s.bin])};
    const NoteName note = binTarget[s.bin].note;
    return writeLongName(note.letter, note.modifier, std::int64_t{s.count} + binTarget[s.bin].octaveShift);
}

}  // namespace tunepitch
