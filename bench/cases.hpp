// SPDX-License-Identifier: MIT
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

// One case: the function's name, once, and the arguments of the call.
#define TUNEPITCH_CASE(function, input, ...)                                \
  {                                                                         \
#    function "/" input, #    function, [] { keep(function(__VA_ARGS__)); } \
  }

inline const Case cases[] = {
    TUNEPITCH_CASE(getTunerBundleVersionNumber, "typical"),
    TUNEPITCH_CASE(convertPitchStringToFreq, "typical", typicalName),
    TUNEPITCH_CASE(convertPitchStringToFreq, "worst", longestName),
    TUNEPITCH_CASE(convertPitchToFreq, "typical", letter, 0, typicalOctave),
    TUNEPITCH_CASE(convertPitchToFreq, "worst", letter, sharp, worstOctave),
    TUNEPITCH_CASE(convertApproxFreqToPitchFreq, "typical", typicalFreq),
    TUNEPITCH_CASE(convertApproxFreqToPitchFreq, "worst", worstFreq),
    TUNEPITCH_CASE(convertApproxFreqToPitchString, "typical", typicalFreq),
    TUNEPITCH_CASE(convertApproxFreqToPitchString, "worst", worstFreq),
    TUNEPITCH_CASE(convertPitchStringToMidiNote, "typical", typicalName),
    TUNEPITCH_CASE(convertPitchStringToMidiNote, "worst", longestName),
    TUNEPITCH_CASE(convertPitchToMidiNote, "typical", letter, sharp, typicalOctave),
    TUNEPITCH_CASE(convertPitchToMidiNote, "worst", letter, sharp, worstOctave),
    TUNEPITCH_CASE(convertMidiNoteToPitchString, "typical", typicalNote),
    TUNEPITCH_CASE(convertMidiNoteToPitchString, "worst", worstNote),
    TUNEPITCH_CASE(convertMidiNoteToMidiPitchString, "typical", typicalNote),
    TUNEPITCH_CASE(convertMidiNoteToMidiPitchString, "worst", worstNote),
    TUNEPITCH_CASE(convertPitchToMidiPitch, "typical", letter, sharp, typicalOctave),
    TUNEPITCH_CASE(convertPitchToMidiPitch, "worst", letter, sharp, worstOctave),
    TUNEPITCH_CASE(convertMidiPitchToPitch, "typical", letter, sharp, typicalOctave),
    TUNEPITCH_CASE(convertMidiPitchToPitch, "worst", letter, sharp, worstOctave),
    TUNEPITCH_CASE(convertPitchStringToMidiPitchString, "typical", typicalName),
    TUNEPITCH_CASE(convertPitchStringToMidiPitchString, "worst", longestName),
    TUNEPITCH_CASE(pitchClassFromPitchString, "typical", typicalName),
    TUNEPITCH_CASE(pitchClassFromPitchString, "worst", longestName),
    TUNEPITCH_CASE(modifierFromPitchString, "typical", typicalName),
    TUNEPITCH_CASE(modifierFromPitchString, "worst", longestName),
    TUNEPITCH_CASE(octaveFromPitchString, "typical", typicalName),
    TUNEPITCH_CASE(octaveFromPitchString, "worst", longestName),
    // The ways a host would do without the library; the names keep the
    // "user:" prefix apart from the library's functions.
    {"user:nearestNoteName/typical", "user_way::nearestNoteName",
     [] { keep(user_way::nearestNoteName(typicalFreq).letter); }},
    {"user:nearestNoteName/worst", "user_way::nearestNoteName",
     [] { keep(user_way::nearestNoteName(worstFreq).letter); }},
    {"user:noteFrequency/typical", "user_way::noteFrequency", [] { keep(user_way::noteFrequency(typicalNote)); }},
    {"user:noteFrequency/worst", "user_way::noteFrequency", [] { keep(user_way::noteFrequency(worstNote)); }},
};

#undef TUNEPITCH_CASE

}  // namespace bench_cases
