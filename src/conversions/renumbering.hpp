// SPDX-License-Identifier: MIT
// Names in the other octave numbering.
#pragma once

#include <cstdint>

#include "notation/name.hpp"
#include "notation/pitch.hpp"
#include "notation/readers.hpp"

namespace tunepitch {

// The modifier is written as the caller gave it ('#' or 'b').
inline Name renamed(char pitchClass, char mod, std::int64_t newOctave) {
    const PitchClass p = readPitchClass(pitchClass, mod);
    if (!p.valid()) return errorName();
    return orError(writeName(p.letterChar(), modifierChar[p.column], newOctave));
}

inline Name midiPitchNameOfPitch(char pitchClass, char mod, int octave) {
    return renamed(pitchClass, mod, std::int64_t{octave} + 1);
}

// Pitch numbering does not go below octave -1.
inline Name pitchNameOfMidiPitch(char pitchClass, char mod, int octave) {
    return renamed(pitchClass, mod, octave <= 0 ? -1 : std::int64_t{octave} - 1);
}

// A pitch name rewritten in MIDI-pitch numbering, read leniently: the
// middle character is copied as it is.
inline Name midiPitchNameOfName(const char *inString) {
    const LenientName n = lenientParse(inString);
    if (!n.parsed()) return errorName();
    return orError(writeName(n.letter, n.middle, n.digit - '0' + 1));
}

}  // namespace tunepitch
