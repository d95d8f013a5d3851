// SPDX-License-Identifier: MIT
// Single fields of a pitch name, read leniently.
#pragma once

#include "notation/characters.hpp"
#include "notation/readers.hpp"
#include "notation/text.hpp"

namespace tunepitch {

// Picks the letter, modifier or octave out of a name independently, answering '0' or the number 0
// where that field cannot be read.
inline constexpr char missingField = '0';

// Length is ignored: "great" gives 'G'.
inline char pitchClassField(const char *inString) {
    const char letter = upperCase(firstByte(inString));
    return isPitchLetter(letter) ? letter : missingField;
}

inline char modifierField(const char *inString) {
    const Text t(inString);
    // The last character goes untested, so "C#x" still gives '#'.
    if (t.length() != 3 || !passesLetterTest(t[0])) return missingField;
    return passesLenientModifierTest(t[1]) ? t[1] : missingField;
}

inline int octaveField(const char *inString) {
    const Text t(inString);
    const char digit = shapedOctaveDigit(t);
    // The middle character goes untested, so "Cz4" gives 4; 0 is also the genuine octave of "C0".
    return digit != 0 && passesLetterTest(t[0]) ? digit - '0' : 0;
}

}  // namespace tunepitch
