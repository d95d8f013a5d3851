// The exported C functions: each one hands its arguments to the core and,
// for names, copies the result into its own per-thread buffer.

#include "tunepitch.h"

#include "conversions/frequency.hpp"
#include "conversions/midi.hpp"
#include "conversions/renumbering.hpp"
#include "conversions/snapping.hpp"
#include "notation/fields.hpp"

namespace {

using tunepitch::Name;

// One buffer per naming function and thread.  constinit and a trivial type:
// no guard variable, no constructor or destructor for the runtime to run.
using Buffer = char[5];
constinit thread_local Buffer snappedNameBuffer{};
constinit thread_local Buffer pitchNameBuffer{};
constinit thread_local Buffer midiPitchNameBuffer{};
constinit thread_local Buffer pitchToMidiPitchBuffer{};
constinit thread_local Buffer midiPitchToPitchBuffer{};
constinit thread_local Buffer pitchStringToMidiPitchBuffer{};

// The buffer's address is taken once: in a shared library each use of a
// thread-local variable may cost a call into the dynamic loader.  Names
// have at most four characters, so the fifth byte is always a NUL.
char *handOut(Buffer &buffer, Name name) {
    char *p = buffer;
    for (int i = 0; i < 4; ++i) p[i] = name[i];
    p[4] = 0;
    return p;
}

}  // namespace

extern "C" {

TUNEPITCH_API float getTunerBundleVersionNumber(void) { return 1.0f; }

TUNEPITCH_API double convertPitchStringToFreq(char *inString) { return tunepitch::nameFrequency(inString); }

TUNEPITCH_API double convertPitchToFreq(char pitchClass, char mod, int octave) {
    return tunepitch::pitchFrequency(pitchClass, mod, octave);
}

TUNEPITCH_API double convertApproxFreqToPitchFreq(double frequency) { return tunepitch::snappedFrequency(frequency); }

TUNEPITCH_API char *convertApproxFreqToPitchString(double frequency) {
    return handOut(snappedNameBuffer, tunepitch::snappedName(frequency));
}

TUNEPITCH_API int convertPitchStringToMidiNote(char *inString) { return tunepitch::nameMidiNote(inString); }

TUNEPITCH_API int convertPitchToMidiNote(char pitchClass, char mod, int octave) {
    return tunepitch::midiNoteOf(pitchClass, mod, octave);
}

TUNEPITCH_API char *convertMidiNoteToPitchString(int midiNote) {
    return handOut(pitchNameBuffer, tunepitch::midiNotePitchName(midiNote));
}

TUNEPITCH_API char *convertMidiNoteToMidiPitchString(int midiNote) {
    return handOut(midiPitchNameBuffer, tunepitch::midiNoteMidiPitchName(midiNote));
}

TUNEPITCH_API char *convertPitchToMidiPitch(char pitchClass, char mod, int octave) {
    return handOut(pitchToMidiPitchBuffer, tunepitch::pitchToMidiPitchName(pitchClass, mod, octave));
}

TUNEPITCH_API char *convertMidiPitchToPitch(char pitchClass, char mod, int octave) {
    return handOut(midiPitchToPitchBuffer, tunepitch::midiPitchToPitchName(pitchClass, mod, octave));
}

TUNEPITCH_API char *convertPitchStringToMidiPitchString(char *inString) {
    return handOut(pitchStringToMidiPitchBuffer, tunepitch::midiPitchNameOf(inString));
}

TUNEPITCH_API char pitchClassFromPitchString(char *inString) { return tunepitch::pitchClassField(inString); }

TUNEPITCH_API char modifierFromPitchString(char *inString) { return tunepitch::modifierField(inString); }

TUNEPITCH_API int octaveFromPitchString(char *inString) { return tunepitch::octaveField(inString); }

}  // extern "C"
