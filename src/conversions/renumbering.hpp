// Names in the other octave numbering.
#pragma once

#include <cstdint>

#include "notation/characters.hpp"
#include "notation/name.hpp"
#include "notation/pitch.hpp"
#include "notation/text.hpp"

namespace tunepitch {

// The modifier is written as the caller gave it ('#' or 'b').
inline Name renamed(char pitchClass, char mod, std::int64_t newOctave) {
    const PitchClass p = readPitchClass(pitchClass, mod);
    if (!p.valid()) return errorName();
    return orError(writeName(p.letterChar(), modifierChar[p.column], newOctave));
}

inline Name pitchToMidiPitchName(char pitchClass, char mod, int octave) {
    return renamed(pitchClass, mod, std::int64_t{octave} + 1);
}

// Pitch numbering does not go below octave -1.
inline Name midiPitchToPitchName(char pitchClass, char mod, int octave) {
    return renamed(pitchClass, mod, octave <= 0 ? -1 : std::int64_t{octave} - 1);
}

// A pitch name rewritten in MIDI-pitch numbering, read leniently: the
// middle character is copied as it is whenever it passes the lenient test.
inline Name midiPitchNameOf(const char *inString) {
    const Text t(inString);
    if (t.length() < 2 || t.length() > 3) return errorName();
    const char digit = t[t.length() - 1];
    const char middle = t.length() == 3 ? t[1] : char{0};  // 0: none
    if (!isDigit(digit) || (t.length() == 3 && !passesLenientModifierTest(middle))) return errorName();
    const char letter = upperCase(t[0]);
    if (!isPitchLetter(letter)) return errorName();
    return orError(writeName(letter, middle, digit - '0' + 1));
}

}  // namespace tunepitch
