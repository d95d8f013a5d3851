// Snapping a measured frequency to the nearest equal-tempered pitch.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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
    NoteName note;    // letter 0 for no pitch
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

struct Snap {
    int bin;    // index into binTarget
    int count;  // halvings made
};

// The folding is done on the exponent, in constant time.  Halving a value
// above 32 is exact, so the result is the same tempFreq and count as
// halving one step at a time: the mantissa is kept and the exponent set to
// 5 (value in [32, 64)) or 4, whichever lands in (threshold / 2, threshold].
inline Snap snap(double frequency) {
    if (!(frequency <= std::numeric_limits<double>::max())) return {0, 0};  // NaN, +infinity
    double tempFreq = frequency;
    int count = 0;
    if (frequency > foldThreshold) {
        constexpr std::uint64_t mantissaMask = (std::uint64_t{1} << 52) - 1;
        constexpr std::uint64_t thresholdMantissa = std::bit_cast<std::uint64_t>(foldThreshold) & mantissaMask;
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(frequency);
        const std::uint64_t mantissa = bits & mantissaMask;
        const int exponent = static_cast<int>(bits >> 52);  // biased; the sign bit is 0
        const int target = mantissa <= thresholdMantissa ? 1023 + 5 : 1023 + 4;
        tempFreq = std::bit_cast<double>(mantissa | static_cast<std::uint64_t>(target) << 52);
        count = exponent - target;
    }
    int below = 0;  // bounds strictly below tempFreq
    for (const double bound : binBound) below += bound < tempFreq;
    if (below < 13 && binBound[below] == tempFreq) return {0, 0};
    return {below, count};
}

inline double snappedFrequency(double frequency) {
    const Snap s = snap(frequency);
    return std::ldexp(binTarget[s.bin].freq, s.count);
}

inline Name snappedName(double frequency) {
    const Snap s = snap(frequency);
    const Target &t = binTarget[s.bin];
    if (t.note.letter == 0) return emptyName();
    return writeName(t.note, std::int64_t{s.count} + t.octaveShift);
}

}  // namespace tunepitch
