// SPDX-License-Identifier: MIT
// How a host would do the same without this library, for comparison.
#pragma once

#include <cmath>

namespace user_way {

inline const char *const noteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct Named {
    const char *letter;
    long octave;
};

// The nearest MIDI note by the logarithm, then its name from a table.
[[gnu::noinline]] inline Named nearestNoteName(double frequency) {
    const long note = std::lround(12 * std::log2(frequency / 440.0)) + 69;
    return {noteNames[note % 12], note / 12 - 1};
}

// A note's frequency by a power.
[[gnu::noinline]] inline double noteFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

}  // namespace user_way
