// SPDX-License-Identifier: MIT
// Equal-tempered frequency of a pitch.
#pragma once

#include "conversions/scaling.hpp"
#include "notation/pitch.hpp"
#include "notation/readers.hpp"

namespace tunepitch {

// C0 is stored as a float on purpose: widened, it is 16.351600646972656,
// which puts every C just above the snapping fold threshold (32.7032 times a
// power of two) so that it snaps back to C.
inline constexpr double baseFreq = static_cast<double>(16.3516f);

// 2^(k/12) rounded to six decimals, k = 0..11.  These rounded values, not
// exact powers, define the library's frequencies.
inline constexpr double semitoneRatio[semitonesPerOctave] = {
    1.0, 1.059463, 1.122462, 1.189207, 1.259921, 1.334840, 1.414214, 1.498307, 1.587401, 1.681793, 1.781797, 1.887749,
};

// Octave-0 frequency by letter (from A) and modifier column, 0.0 for an
// invalid modifier.  C flat is the B below, halved; B sharp is C0 doubled.
// The column of 0.0 scales to 0.0, so an invalid modifier needs no test of
// its own: kept for the instruction counts, since PitchClass::valid() here
// costs three more per call (42 instead of 39).
struct OctaveZero {
    double freq[letterCount][invalidModifier + 1];
};

constexpr OctaveZero makeOctaveZero() {
    OctaveZero t{};
    for (unsigned letter = 0; letter < letterCount; ++letter)
        for (unsigned column = 0; column < invalidModifier; ++column) {
            const int k = semitoneOffset(PitchClass{letter, column});
            t.freq[letter][column] = k < 0                     ? baseFreq * semitoneRatio[semitonesPerOctave - 1] * 0.5
                                     : k >= semitonesPerOctave ? baseFreq + baseFreq
                                                               : baseFreq * semitoneRatio[k];
        }
    return t;
}

inline constexpr OctaveZero octaveZero = makeOctaveZero();

// Scaling by a power of two is exact, so this equals doubling `octave`
// times (up to +infinity) and halving for octaves below 0.
constexpr double frequencyOf(PitchClass p, int octave) {
    if (p.letter >= letterCount) return 0.0;  // an invalid modifier's column holds 0.0
    return scaleByPowerOfTwo(octaveZero.freq[p.letter][p.column], octave);
}

inline double frequencyOfPitch(char pitchClass, char mod, int octave) {
    return frequencyOf(readPitchClass(pitchClass, mod), octave);
}

inline double frequencyOfName(const char *inString) {
    const ParsedName n = strictParse(inString);
    return n.parsed ? frequencyOf(n.pitch, n.octave) : 0.0;
}

}  // namespace tunepitch
