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
constexpr unsigned strictColumn(char c) { return c == '#' ? sharp : c == 'b' ? flat : natural; }

// "L" digit or "L" modifier digit, L any alphabetic character.
inline ParsedName strictParse(const char *inString) {
    const Text t(inString);
    if (t.length() < 2 || t.length() > 3) return {false, {0, 0}, 0};
    const char digit = t[t.length() - 1];
    if (!isDigit(digit)) return {false, {0, 0}, 0};
    // Settled before the locale's tests, and packed into one value, so that
    // little has to be kept across those two library calls.
    const unsigned rest = unsigned(digit - '0') | (t.length() == 3 ? strictColumn(t[1]) : natural) << 8;
    const char first = t[0];
    if (!isAlphabetic(first)) return {false, {0, 0}, 0};
    return {true, {letterIndex(upperCase(first)), rest >> 8}, static_cast<int>(rest & 0xff)};
}

}  // namespace tunepitch
