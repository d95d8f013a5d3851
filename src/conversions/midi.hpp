// SPDX-License-Identifier: MIT
// MIDI note numbers: middle C (C4) is 60.
#pragma once

#include <cstdint>
#include <limits>

#include "notation/name.hpp"
#include "notation/pitch.hpp"
#include "notation/readers.hpp"

namespace tunepitch {

// 12 * (octave + 1) + offset, in 64 bits so that no octave overflows; a
// number that does not fit in an int fails like an invalid pitch.
constexpr int midiNoteOf(PitchClass p, int octave) {
    if (!p.valid()) return 0;
    const std::int64_t note = semitonesPerOctave * (std::int64_t{octave} + 1) + semitoneOffset(p);
    if (note < std::numeric_limits<int>::min() || note > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(note);
}

inline int midiNoteOfPitch(char pitchClass, char mod, int octave) {
    return midiNoteOf(readPitchClass(pitchClass, mod), octave);
}

inline int midiNoteOfName(const char *inString) {
    const ParsedName n = strictParse(inString);
    return n.parsed ? midiNoteOf(n.pitch, n.octave) : 0;
}

// Named in MIDI-pitch numbering when `octaveShift` is 0, in pitch numbering
// when it is -1 (MIDI notes 0..11 become octave -1).
inline Name nameOfMidiNote(int midiNote, int octaveShift) {
    if (midiNote < 0) return errorName();
    return orError(writeName(namingTable[midiNote % semitonesPerOctave],
                             std::int64_t{midiNote / semitonesPerOctave} + octaveShift));
}

inline Name pitchNameOfMidiNote(int midiNote) { return nameOfMidiNote(midiNote, -1); }
inline Name midiPitchNameOfMidiNote(int midiNote) { return nameOfMidiNote(midiNote, 0); }

}  // namespace tunepitch
