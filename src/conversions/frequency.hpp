// Equal-tempered frequency of a pitch.
#pragma once

#include <cmath>

#include "notation/pitch.hpp"
#include "notation/readers.hpp"

namespace tunepitch {

// C0 is stored as a float on purpose: widened, it is 16.351600646972656,
// which puts every C just above the snapping fold threshold (32.7032 times a
// power of two) so that it snaps back to C.
inline constexpr double baseFreq = static_cast<double>(16.3516f);

// 2^(k/12) rounded to six decimals, k = 0..11.  These rounded values, not
// exact powers, define the library's frequencies.
inline constexpr double semitoneRatio[12] = {
    1.0,      1.059463, 1.122462, 1.189207, 1.259921, 1.334840,
    1.414214, 1.498307, 1.587401, 1.681793, 1.781797, 1.887749,
};

// Octave-0 frequency by semitone offset -1 (C flat) .. 12 (B sharp), at
// index offset + 1.  C flat is the B below, halved; B sharp is C0 doubled.
struct OctaveZero {
    double freq[14];
};

constexpr OctaveZero makeOctaveZero() {
    OctaveZero t{};
    t.freq[0] = baseFreq * semitoneRatio[11] * 0.5;
    for (int k = 0; k < 12; ++k) t.freq[k + 1] = baseFreq * semitoneRatio[k];
    t.freq[13] = baseFreq + baseFreq;
    return t;
}

inline constexpr OctaveZero octaveZero = makeOctaveZero();

// Scaling by a power of two is exact, so this equals doubling `octave`
// times (up to +infinity) and halving for octaves below 0.
inline double pitchFrequency(char pitchClass, char mod, int octave) {
    const PitchClass p = readPitchClass(pitchClass, mod);
    if (!p.valid) return 0.0;
    return std::ldexp(octaveZero.freq[semitoneOffset(p) + 1], octave);
}

inline double nameFrequency(const char *inString) {
    const ParsedName n = strictParse(inString);
    return n.valid ? pitchFrequency(n.letter, n.modifier, n.octave) : 0.0;
}

}  // namespace tunepitch
