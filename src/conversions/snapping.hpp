// Snapping a measured frequency to the nearest equal-tempered pitch.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "conversions/scaling.hpp"
#include "notation/name.hpp"

namespace tunepitch {

// C1: a measured frequency is halved while it lies above this.
inline constexpr double foldThreshold = 32.7032;

// Bin i (1..12) is the open interval (binBound[i-1], binBound[i]) and holds
// semitone i-1 of octave 0.  A value equal to a bound is in no bin.
inline constexpr double binBound[13] = {
    15.89273, 16.83755, 17.83895, 18.8997,  20.02355, 21.21425, 22.47575,
    23.8122,  25.2281,  26.72825, 28.3176,  30.00145, 31.78545,
};

// What a bin snaps to.  Entry 0 is "no pitch"; entry 13 catches the folded
// values above the last bound, a C played up to half a semitone flat, which
// belong to the C of the next octave.
struct Target {
    double freq;
    NoteName note;
    int octaveShift;  // added to the number of halvings
};

inline constexpr Target binTarget[14] = {
    {0.0, {0, 0}, 0},
    {16.3516, namingTable[0], 0},  {17.3239, namingTable[1], 0},  {18.354, namingTable[2], 0},
    {19.4454, namingTable[3], 0},  {20.6017, namingTable[4], 0},  {21.8268, namingTable[5], 0},
    {23.1247, namingTable[6], 0},  {24.4997, namingTable[7], 0},  {25.9565, namingTable[8], 0},
    {27.5, namingTable[9], 0},     {29.1352, namingTable[10], 0}, {30.8677, namingTable[11], 0},
    {foldThreshold, namingTable[0], 1},
};

struct Folded {
    double tempFreq;
    int count;  // halvings made
};

// Folding on the exponent, in constant time.  Halving a value above 32 is
// exact, so this is the same tempFreq and count as halving one step at a
// time: the mantissa is kept and the exponent set to 5 (a value in
// [32, 64)) or 4, whichever lands in (threshold / 2, threshold].  A value
// that needs no halving at all comes out with a count of 0 or less and is
// kept as it is.  Bit patterns from +infinity up (NaN, and every negative
// number through its sign bit) are left to the caller.
inline Folded fold(std::uint64_t bits, double frequency) {
    constexpr std::uint64_t mantissaMask = (std::uint64_t{1} << 52) - 1;
    constexpr std::uint64_t thresholdMantissa = std::bit_cast<std::uint64_t>(foldThreshold) & mantissaMask;
    const std::uint64_t mantissa = bits & mantissaMask;
    const int exponent = 1023 + 4 + (mantissa <= thresholdMantissa);
    const int count = static_cast<int>(bits >> 52) - exponent;
    if (count <= 0) return {frequency, 0};
    return {std::bit_cast<double>(mantissa | static_cast<std::uint64_t>(exponent) << 52), count};
}

// The bin search, branch-light: the range of folded values is cut into
// quarter-hertz cells, narrower than any bin, so each cell holds at most one
// bound.  A cell knows the bin at its start and the bound inside it; one
// comparison with that bound finishes the search.
inline constexpr double cellOrigin = 15.5;
inline constexpr double cellsPerHertz = 4.0;
inline constexpr int cellCount = static_cast<int>((foldThreshold - cellOrigin) * cellsPerHertz) + 1;

constexpr int cellOf(double tempFreq) { return static_cast<int>((tempFreq - cellOrigin) * cellsPerHertz); }

struct Cell {
    double bound;  // the bound inside the cell, or +infinity
    int binAtStart;
};

struct Cells {
    Cell cell[cellCount];
};

constexpr Cells makeCells() {
    Cells t{};
    for (int c = 0; c < cellCount; ++c) {
        t.cell[c] = {std::numeric_limits<double>::infinity(), 0};
        for (int i = 0; i < 13; ++i) {
            if (cellOf(binBound[i]) < c) ++t.cell[c].binAtStart;
            if (cellOf(binBound[i]) == c) t.cell[c].bound = binBound[i];
        }
    }
    return t;
}

inline constexpr Cells cells = makeCells();

struct Snap {
    int bin;  // index into binTarget
    int count;
};

inline Snap snap(double frequency) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(frequency);
    if (bits >= std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity())) return {0, 0};
    const Folded f = fold(bits, frequency);
    if (!(f.tempFreq > binBound[0])) return {0, 0};
    const Cell &cell = cells.cell[cellOf(f.tempFreq)];
    if (f.tempFreq == cell.bound) return {0, 0};
    return {cell.binAtStart + (f.tempFreq > cell.bound), f.count};
}

inline double snappedFrequency(double frequency) {
    const Snap s = snap(frequency);
    return scaleByPowerOfTwo(binTarget[s.bin].freq, s.count);
}

inline Name snappedName(double frequency) {
    const Snap s = snap(frequency);
    const Target &t = binTarget[s.bin];
    if (s.bin == 0) return emptyName();
    return writeName(t.note, std::int64_t{s.count} + t.octaveShift);
}

}  // namespace tunepitch
