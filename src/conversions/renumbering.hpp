// Names in the other octave numbering.
#pragma once

#include <cstdint>

#include "notation/name.hpp"
#include "notation/characters.hpp"
#include "notation/pitch.hpp"
#include "notation/text.hpp"

namespace tunepitch {

// The modifier is written as the caller gave it ('#' or 'b').
inline Name renamed(char pitchClass, char mod, std::int64_t newOctave) {
    const PitchClass p = readPitchClass(pitchClass, mod);
    if (!p.valid) return errorName();
    return orError(writeName(p.letter, p.modifier, newOctave));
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
    const Text t = peekText(inString);
    if (!passesLetterTest(t.c[0])) return errorName();
    const char letter = upperCase(t.c[0]);
    if (t.length == 2 && isDigit(t.c[1])) return orError(writeName(letter, 0, t.c[1] - '0' + 1));
    if (t.length == 3 && passesLenientModifierTest(t.c[1]) && isDigit(t.c[2]))
        return orError(writeName(letter, t.c[1], t.c[2] - '0' + 1));
    return errorName();
}

}  // namespace tunepitch
