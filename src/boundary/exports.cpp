// SPDX-License-Identifier: MIT
// The exported C functions: each one hands its arguments to the core and,
// for names, copies the result into its own per-thread buffer.

#include "tunepitch.h"

#include "boundary/returned.hpp"
#include "conversions/frequency.hpp"
#include "conversions/midi.hpp"
#include "conversions/renumbering.hpp"
#include "conversions/snapping.hpp"
#include "notation/fields.hpp"

namespace {

using tunepitch::Name;

// One buffer per naming function and thread.  constinit and a trivial type:
// no guard variable, no constructor or destructor for the runtime to run.
//
// With glibc the buffers use the initial-exec model: they live in the
// thread's static TLS block, which the loader sets up when it creates the
// thread, or at dlopen for threads that already exist.  The general model
// would let the loader allocate a thread's block lazily, through malloc,
// on its first naming call, which could deadlock in a signal handler that
// interrupted malloc.  dlopen takes the 45 bytes from the static TLS
// reserve that glibc keeps for such libraries, or fails cleanly if none is
// left.  Other loaders (musl) allocate every block eagerly and may reject
// initial-exec TLS in a dlopened library, so they keep the default.
//
// Built for a target without threads (TUNEPITCH_SINGLE_THREADED, a
// microcontroller's firmware), they are plain static buffers, shared by
// every caller.
//
// MinGW's GCC emulates thread_local through winpthread, which takes heap
// on a thread's first use and loses a TLS index at every unload.  There
// the buffers are placed in the DLL's own TLS template (the .tls section,
// which the loader copies for each thread, as for clang's native TLS) and
// each thread's copy is found through its TEB.
#if defined(TUNEPITCH_SINGLE_THREADED)
#  define TUNEPITCH_THREAD_BUFFER constinit
#elif defined(__GLIBC__)
#  define TUNEPITCH_THREAD_BUFFER constinit thread_local __attribute__((tls_model("initial-exec")))
#elif defined(_WIN32) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
#  define TUNEPITCH_PE_TLS_TEMPLATE
#  define TUNEPITCH_THREAD_BUFFER constinit __attribute__((section(".tls$TUNEPITCH")))
#else
#  define TUNEPITCH_THREAD_BUFFER constinit thread_local
#endif
using Buffer = char[tunepitch::maxNameLength + 1];

#if defined(TUNEPITCH_PE_TLS_TEMPLATE)
}  // namespace
// The MinGW runtime's TLS directory (its first field the template's
// address) and the slot the loader gave this DLL in each thread's array.
extern "C" const __UINTPTR_TYPE__ _tls_used[];
extern "C" unsigned long _tls_index;
namespace {
// This thread's copy of a buffer in the template.
char *thisThreads(Buffer &buffer) {
    char **slots;
#  if defined(__x86_64__)
    __asm__("movq %%gs:0x58, %0" : "=r"(slots));
#  else
    __asm__("movl %%fs:0x2c, %0" : "=r"(slots));
#  endif
    return slots[_tls_index] + (reinterpret_cast<__UINTPTR_TYPE__>(buffer) - _tls_used[0]);
}
#else
char *thisThreads(Buffer &buffer) { return buffer; }
#endif
// Each named after its function.
TUNEPITCH_THREAD_BUFFER Buffer approxFreqToPitchStringBuffer{};
TUNEPITCH_THREAD_BUFFER Buffer midiNoteToPitchStringBuffer{};
TUNEPITCH_THREAD_BUFFER Buffer midiNoteToMidiPitchStringBuffer{};
TUNEPITCH_THREAD_BUFFER Buffer pitchToMidiPitchBuffer{};
TUNEPITCH_THREAD_BUFFER Buffer midiPitchToPitchBuffer{};
TUNEPITCH_THREAD_BUFFER Buffer pitchStringToMidiPitchStringBuffer{};

// The buffer's address is taken once: where the default TLS model is used,
// each use of a thread-local variable may cost a call into the dynamic
// loader.  The byte after the longest name is always a NUL.
char *handOut(Buffer &buffer, Name name) {
    char *p = thisThreads(buffer);
    for (int i = 0; i < tunepitch::maxNameLength; ++i) p[i] = name[i];
    p[tunepitch::maxNameLength] = 0;
    return p;
}

}  // namespace

extern "C" {

TUNEPITCH_API float TUNEPITCH_CALL getTunerBundleVersionNumber(void) { return 1.0f; }

TUNEPITCH_API double TUNEPITCH_CALL convertPitchStringToFreq(char *inString) {
    return tunepitch::returned(tunepitch::frequencyOfName(inString));
}

TUNEPITCH_API double TUNEPITCH_CALL convertPitchToFreq(char pitchClass, char mod, int octave) {
    return tunepitch::returned(tunepitch::frequencyOfPitch(pitchClass, mod, octave));
}

TUNEPITCH_API double TUNEPITCH_CALL convertApproxFreqToPitchFreq(double frequency) {
    return tunepitch::returned(tunepitch::snappedFrequency(frequency));
}

TUNEPITCH_API char *TUNEPITCH_CALL convertApproxFreqToPitchString(double frequency) {
    return handOut(approxFreqToPitchStringBuffer, tunepitch::snappedName(frequency));
}

TUNEPITCH_API int TUNEPITCH_CALL convertPitchStringToMidiNote(char *inString) {
    return tunepitch::midiNoteOfName(inString);
}

TUNEPITCH_API int TUNEPITCH_CALL convertPitchToMidiNote(char pitchClass, char mod, int octave) {
    return tunepitch::midiNoteOfPitch(pitchClass, mod, octave);
}

TUNEPITCH_API char *TUNEPITCH_CALL convertMidiNoteToPitchString(int midiNote) {
    return handOut(midiNoteToPitchStringBuffer, tunepitch::pitchNameOfMidiNote(midiNote));
}

TUNEPITCH_API char *TUNEPITCH_CALL convertMidiNoteToMidiPitchString(int midiNote) {
    return handOut(midiNoteToMidiPitchStringBuffer, tunepitch::midiPitchNameOfMidiNote(midiNote));
}

TUNEPITCH_API char *TUNEPITCH_CALL convertPitchToMidiPitch(char pitchClass, char mod, int octave) {
    return handOut(pitchToMidiPitchBuffer, tunepitch::midiPitchNameOfPitch(pitchClass, mod, octave));
}

TUNEPITCH_API char *TUNEPITCH_CALL convertMidiPitchToPitch(char pitchClass, char mod, int octave) {
    return handOut(midiPitchToPitchBuffer, tunepitch::pitchNameOfMidiPitch(pitchClass, mod, octave));
}

TUNEPITCH_API char *TUNEPITCH_CALL convertPitchStringToMidiPitchString(char *inString) {
    return handOut(pitchStringToMidiPitchStringBuffer, tunepitch::midiPitchNameOfName(inString));
}

TUNEPITCH_API char TUNEPITCH_CALL pitchClassFromPitchString(char *inString) {
    return tunepitch::pitchClassField(inString);
}

TUNEPITCH_API char TUNEPITCH_CALL modifierFromPitchString(char *inString) { return tunepitch::modifierField(inString); }

TUNEPITCH_API int TUNEPITCH_CALL octaveFromPitchString(char *inString) { return tunepitch::octaveField(inString); }

}  // extern "C"
