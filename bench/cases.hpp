// The inputs measured: a typical call of every function and its worst
// input, and the two ways a host would do without the library.
#pragma once

#include <climits>

#include "tunepitch.h"
#include "user_ways.hpp"

namespace bench_cases {

// Inputs are read through volatiles so that no call can be folded away.
inline volatile double typicalFreq = 441.3, worstFreq = 1e300;
inline volatile int typicalNote = 69, worstNote = INT_MAX, typicalOctave = 4, worstOctave = INT_MAX;
inline volatile char letter = 'A', sharp = '#';
inline char typicalName[] = "A4", longestName[] = "A#4";

struct Case {
    const char *name;      // function/input
    const char *function;  // the symbol whose instructions are counted
    void (*run)();
};

template <typename T>
inline void keep(T value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

inline const Case cases[] = {
    {"getTunerBundleVersionNumber/typical", "getTunerBundleVersionNumber", [] { keep(getTunerBundleVersionNumber()); }},
    {"convertPitchStringToFreq/typical", "convertPitchStringToFreq",
     [] { keep(convertPitchStringToFreq(typicalName)); }},
    {"convertPitchStringToFreq/worst", "convertPitchStringToFreq", [] { keep(convertPitchStringToFreq(longestName)); }},
    {"convertPitchToFreq/typical", "convertPitchToFreq", [] { keep(convertPitchToFreq(letter, 0, typicalOctave)); }},
    {"convertPitchToFreq/worst", "convertPitchToFreq", [] { keep(convertPitchToFreq(letter, sharp, worstOctave)); }},
    {"convertApproxFreqToPitchFreq/typical", "convertApproxFreqToPitchFreq",
     [] { keep(convertApproxFreqToPitchFreq(typicalFreq)); }},
    {"convertApproxFreqToPitchFreq/worst", "convertApproxFreqToPitchFreq",
     [] { keep(convertApproxFreqToPitchFreq(worstFreq)); }},
    {"convertApproxFreqToPitchString/typical", "convertApproxFreqToPitchString",
     [] { keep(convertApproxFreqToPitchString(typicalFreq)); }},
    {"convertApproxFreqToPitchString/worst", "convertApproxFreqToPitchString",
     [] { keep(convertApproxFreqToPitchString(worstFreq)); }},
    {"convertPitchStringToMidiNote/typical", "convertPitchStringToMidiNote",
     [] { keep(convertPitchStringToMidiNote(typicalName)); }},
    {"convertPitchStringToMidiNote/worst", "convertPitchStringToMidiNote",
     [] { keep(convertPitchStringToMidiNote(longestName)); }},
    {"convertPitchToMidiNote/typical", "convertPitchToMidiNote",
     [] { keep(convertPitchToMidiNote(letter, sharp, typicalOctave)); }},
    {"convertPitchToMidiNote/worst", "convertPitchToMidiNote",
     [] { keep(convertPitchToMidiNote(letter, sharp, worstOctave)); }},
    {"convertMidiNoteToPitchString/typical", "convertMidiNoteToPitchString",
     [] { keep(convertMidiNoteToPitchString(typicalNote)); }},
    {"convertMidiNoteToPitchString/worst", "convertMidiNoteToPitchString",
     [] { keep(convertMidiNoteToPitchString(worstNote)); }},
    {"convertMidiNoteToMidiPitchString/typical", "convertMidiNoteToMidiPitchString",
     [] { keep(convertMidiNoteToMidiPitchString(typicalNote)); }},
    {"convertMidiNoteToMidiPitchString/worst", "convertMidiNoteToMidiPitchString",
     [] { keep(convertMidiNoteToMidiPitchString(worstNote)); }},
    {"convertPitchToMidiPitch/typical", "convertPitchToMidiPitch",
     [] { keep(convertPitchToMidiPitch(letter, sharp, typicalOctave)); }},
    {"convertPitchToMidiPitch/worst", "convertPitchToMidiPitch",
     [] { keep(convertPitchToMidiPitch(letter, sharp, worstOctave)); }},
    {"convertMidiPitchToPitch/typical", "convertMidiPitchToPitch",
     [] { keep(convertMidiPitchToPitch(letter, sharp, typicalOctave)); }},
    {"convertMidiPitchToPitch/worst", "convertMidiPitchToPitch",
     [] { keep(convertMidiPitchToPitch(letter, sharp, worstOctave)); }},
    {"convertPitchStringToMidiPitchString/typical", "convertPitchStringToMidiPitchString",
     [] { keep(convertPitchStringToMidiPitchString(typicalName)); }},
    {"convertPitchStringToMidiPitchString/worst", "convertPitchStringToMidiPitchString",
     [] { keep(convertPitchStringToMidiPitchString(longestName)); }},
    {"pitchClassFromPitchString/typical", "pitchClassFromPitchString",
     [] { keep(pitchClassFromPitchString(typicalName)); }},
    {"pitchClassFromPitchString/worst", "pitchClassFromPitchString",
     [] { keep(pitchClassFromPitchString(longestName)); }},
    {"modifierFromPitchString/typical", "modifierFromPitchString", [] { keep(modifierFromPitchString(typicalName)); }},
    {"modifierFromPitchString/worst", "modifierFromPitchString", [] { keep(modifierFromPitchString(longestName)); }},
    {"octaveFromPitchString/typical", "octaveFromPitchString", [] { keep(octaveFromPitchString(typicalName)); }},
    {"octaveFromPitchString/worst", "octaveFromPitchString", [] { keep(octaveFromPitchString(longestName)); }},
    {"user:nearestNoteName/typical", "user_way::nearestNoteName",
     [] { keep(user_way::nearestNoteName(typicalFreq).letter); }},
    {"user:nearestNoteName/worst", "user_way::nearestNoteName",
     [] { keep(user_way::nearestNoteName(worstFreq).letter); }},
    {"user:noteFrequency/typical", "user_way::noteFrequency", [] { keep(user_way::noteFrequency(typicalNote)); }},
    {"user:noteFrequency/worst", "user_way::noteFrequency", [] { keep(user_way::noteFrequency(worstNote)); }},
};

}  // namespace bench_cases
