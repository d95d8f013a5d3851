// SPDX-License-Identifier: MIT
// The two ways a caller's pitch name is read: strictly, for frequencies and
// MIDI notes, and leniently, for renumbering and the fields.
#pragma once

#include "notation/characters.hpp"
#include "notation/pitch.hpp"
#include "notation/text.hpp"

namespace tunepitch {

// The shape that both readers and the octave field ask for: two or three
// characters, the last a digit.  Gives that digit, or 0 where the text does
// not have the shape; the first character is left to each reader's own
// letter test.
constexpr char shapedOctaveDigit(const Text &t) {
    if (t.length() < 2 || t.length() > 3) return 0;
    const char digit = t[t.length() - 1];
    return isDigit(digit) ? digit : char{0};
}

// A name read by the strict grammar.  The letter has passed only the
// alphabetic test: H4 parses, and its pitch class is then invalid.
struct ParsedName {
    bool parsed;
    PitchClass pitch;
    int octave;  // 0..9
};

// Only '#' and 'b' modify; every other middle character reads as natural.
constexpr unsigned strictColumn(char c) { return c == '#' ? sharp : c == 'b' ? flat : natural; }

// "L" digit or "L" middle digit, L any alphabetic character.
inline ParsedName strictParse(const char *inString) {
    const Text t(inString);
    const char digit = shapedOctaveDigit(t);
    if (digit == 0) return {false, {0, 0}, 0};
    // Settled before the locale's tests, and packed into one value, so that
    // little has to be kept across those two library calls.
    const unsigned rest = unsigned(digit - '0') | (t.length() == 3 ? strictColumn(t[1]) : natural) << 8;
    const char first = t[0];
    if (!isAlphabetic(first)) return {false, {0, 0}, 0};
    return {true, {letterIndex(upperCase(first)), rest >> 8}, static_cast<int>(rest & 0xff)};
}

// A name read by the lenient grammar: the letter must be A..G, and a middle
// character is kept as it is whenever it passes the lenient modifier test.
struct LenientName {
    char letter;  // upper case, or 0 where the name does not parse
    char middle;  // 0 for a two-character name
    char digit;

    constexpr bool parsed() const { return letter != 0; }
};

inline LenientName lenientParse(const char *inString) {
    const Text t(inString);
    const char digit = shapedOctaveDigit(t);
    const char middle = t.length() == 3 ? t[1] : char{0};
    if (digit == 0 || (t.length() == 3 && !passesLenientModifierTest(middle))) return {0, 0, 0};
    const char letter = upperCase(t[0]);
    if (!isPitchLetter(letter)) return {0, 0, 0};
    return {letter, middle, digit};
}

}  // namespace tunepitch
