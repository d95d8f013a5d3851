// Letters, modifiers and their semitone positions.
#pragma once

#include "notation/characters.hpp"

namespace tunepitch {

// A (letter, modifier) as a caller gives it, checked once.
struct PitchClass {
    char letter;    // upper-cased
    char modifier;  // 0 (natural), '#' or 'b' when valid
    bool valid;
};

// Letters of either case; a space means natural like 0.
inline PitchClass readPitchClass(char pitchClass, char mod) {
    const char letter = upperCase(pitchClass);
    const char modifier = mod == ' ' ? char{0} : mod;
    const bool valid = isPitchLetter(letter) && (modifier == 0 || modifier == '#' || modifier == 'b');
    return {letter, modifier, valid};
}

// Semitones above C: C D E F G A B = 0 2 4 5 7 9 11.
constexpr int letterSemitone(char letter) {
    constexpr int fromA[7] = {9, 11, 0, 2, 4, 5, 7};
    return fromA[letter - 'A'];
}

// Semitones above C of this octave's C, -1 (C flat) to 12 (B sharp).
constexpr int semitoneOffset(PitchClass p) {
    return letterSemitone(p.letter) + (p.modifier == '#') - (p.modifier == 'b');
}

}  // namespace tunepitch
