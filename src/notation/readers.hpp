// The two ways a caller's pitch name is read.
#pragma once

#include "notation/characters.hpp"
#include "notation/text.hpp"

namespace tunepitch {

// A name read by the strict grammar.  The letter has passed only the
// alphabetic test: H4 parses, and the conversion rejects the H.
struct ParsedName {
    bool valid;
    char letter;    // upper-cased
    char modifier;  // 0, '#' or 'b'
    int octave;     // 0..9
};

// Only '#' and 'b' modify; every other middle character reads as natural.
constexpr char strictModifier(char c) { return c == '#' || c == 'b' ? c : char{0}; }

// "L" digit or "L" modifier digit, L any alphabetic character.
inline ParsedName strictParse(const char *inString) {
    const Text t = peekText(inString);
    if (t.length == 2 && isAlphabetic(t.c[0]) && isDigit(t.c[1]))
        return {true, upperCase(t.c[0]), 0, t.c[1] - '0'};
    if (t.length == 3 && isAlphabetic(t.c[0]) && isDigit(t.c[2]))
        return {true, upperCase(t.c[0]), strictModifier(t.c[1]), t.c[2] - '0'};
    return {false, 0, 0, 0};
}

}  // namespace tunepitch
