// The two ways a caller's pitch name is read.
#pragma once

#include "notation/characters.hpp"
#include "notation/pitch.hpp"
#include "notation/text.hpp"

namespace tunepitch {

// A name read by the strict grammar.  The letter has passed only the
// alphabetic test: H4 parses, and its pitch class is then invalid.
struct ParsedName {
    bool parsed;
    PitchClass pitch;
    int octave;  // 0..9
};

// Only '#' and 'b' modify; every other middle character reads as natural.
constexpr char strictModifier(char c) { return c == '#' || c == 'b' ? c : char{0}; }

// "L" digit or "L" modifier digit, L any alphabetic character.
inline ParsedName strictParse(const char *inString) {
    const Text t(inString);
    if (t.length() < 2 || t.length() > 3) return {false, {0, 0, false}, 0};
    const char digit = t[t.length() - 1];
    if (!isDigit(digit) || !isAlphabetic(t[0])) return {false, {0, 0, false}, 0};
    const char modifier = t.length() == 3 ? strictModifier(t[1]) : char{0};
    return {true, pitchClassOf(upperCase(t[0]), modifier), digit - '0'};
}

}  // namespace tunepitch
