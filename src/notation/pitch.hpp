// SPDX-License-Identifier: MIT
// Letters, modifiers and their semitone positions.
#pragma once

#include <iterator>

#include "notation/characters.hpp"

namespace tunepitch {

inline constexpr int semitonesPerOctave = 12;

// Modifiers by their column in the tables indexed by (letter, modifier).
inline constexpr unsigned natural = 0, sharp = 1, flat = 2, invalidModifier = 3;
inline constexpr char modifierChar[] = {0, '#', 'b'};
inline constexpr int modifierSemitones[] = {0, 1, -1};
static_assert(std::size(modifierChar) == invalidModifier && std::size(modifierSemitones) == invalidModifier);

// A (letter, modifier) as a caller gives it, checked once: the letter as an
// index from A, the modifier as a column.
struct PitchClass {
    unsigned letter;  // 0..6 for A..G
    unsigned column;  // natural, sharp or flat; invalidModifier otherwise

    constexpr bool valid() const { return letter < letterCount && column < invalidModifier; }
    constexpr char letterChar() const { return static_cast<char>('A' + letter); }
};

// Natural is 0 or a space; only '#' and a lower-case 'b' modify.
struct ModifierColumns {
    unsigned char column[1 << 8];  // by byte
};

constexpr ModifierColumns makeModifierColumns() {
    ModifierColumns t{};
    for (unsigned char &c : t.column) c = invalidModifier;
    t.column[0] = t.column[static_cast<unsigned char>(' ')] = natural;
    t.column[static_cast<unsigned char>('#')] = sharp;
    t.column[static_cast<unsigned char>('b')] = flat;
    return t;
}

inline constexpr ModifierColumns modifierColumns = makeModifierColumns();

constexpr unsigned modifierColumn(char mod) { return modifierColumns.column[static_cast<unsigned char>(mod)]; }

// A (pitchClass, mod) argument pair: letters of either case.
inline PitchClass readPitchClass(char pitchClass, char mod) {
    return {letterIndex(upperCase(pitchClass)), modifierColumn(mod)};
}

// Semitones above C by letter from A: C D E F G A B = 0 2 4 5 7 9 11.
inline constexpr int semitoneFromA[letterCount] = {9, 11, 0, 2, 4, 5, 7};

// Semitones above this octave's C, -1 (C flat) to 12 (B sharp), of a valid
// pitch class.
constexpr int semitoneOffset(PitchClass p) { return semitoneFromA[p.letter] + modifierSemitones[p.column]; }

}  // namespace tunepitch
