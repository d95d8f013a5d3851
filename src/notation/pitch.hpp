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

constexpr PitchClass pitchClassOf(char upperLetter, char modifier) {
    return {upperLetter, modifier, isPitchLetter(upperLetter) && (modifier == 0 || modifier == '#' || modifier == 'b')};
}

// Letters of either case; a space means natural like 0.
inline PitchClass readPitchClass(char pitchClass, char mod) {
    return pitchClassOf(upperCase(pitchClass), mod == ' ' ? char{0} : mod);
}

// Semitones above C by letter from A: C D E F G A B = 0 2 4 5 7 9 11.
inline constexpr int semitoneFromA[7] = {9, 11, 0, 2, 4, 5, 7};

constexpr int letterSemitone(char letter) { return semitoneFromA[letter - 'A']; }

// Semitones above C of this octave's C, -1 (C flat) to 12 (B sharp).
constexpr int semitoneOffset(PitchClass p) {
    return letterSemitone(p.letter) + (p.modifier == '#') - (p.modifier == 'b');
}

// Column of a modifier argument in tables by (letter, modifier): natural
// (0 or ' '), '#', 'b', and anything else.
inline constexpr int invalidModifier = 3;

struct ModifierColumns {
    unsigned char column[256];
};

constexpr ModifierColumns makeModifierColumns() {
    ModifierColumns t{};
    for (int b = 0; b < 256; ++b) t.column[b] = invalidModifier;
    t.column[0] = t.column[static_cast<unsigned char>(' ')] = 0;
    t.column[static_cast<unsigned char>('#')] = 1;
    t.column[static_cast<unsigned char>('b')] = 2;
    return t;
}

inline constexpr ModifierColumns modifierColumns = makeModifierColumns();

constexpr int modifierColumn(char mod) { return modifierColumns.column[static_cast<unsigned char>(mod)]; }

}  // namespace tunepitch
