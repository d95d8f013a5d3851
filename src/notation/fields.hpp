// Single fields of a pitch name, read leniently.
#pragma once

#include "notation/characters.hpp"
#include "notation/text.hpp"

namespace tunepitch {

inline constexpr char missingField = '0';

inline char pitchClassField(const char *inString) {
    const char letter = upperCase(peekText(inString).c[0]);
    return isPitchLetter(letter) ? letter : missingField;
}

inline char modifierField(const char *inString) {
    const Text t = peekText(inString);
    if (!passesLetterTest(t.c[0]) || t.length != 3) return missingField;
    return passesLenientModifierTest(t.c[1]) ? t.c[1] : missingField;
}

inline int octaveField(const char *inString) {
    const Text t = peekText(inString);
    if (!passesLetterTest(t.c[0]) || t.length < 2 || t.length > 3) return 0;
    const char digit = t.c[t.length - 1];
    return isDigit(digit) ? digit - '0' : 0;
}

}  // namespace tunepitch
