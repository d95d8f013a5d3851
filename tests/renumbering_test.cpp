// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support.hpp"

namespace {

// Checks the shift of one octave between pitch names and MIDI-pitch names, from triples and from
// strings. Each table row gives an input and the exact text expected, with "err" for a bad letter
// or modifier or a name over four characters. A nested loop then feeds the result of the upward
// shift into the downward one and expects the starting name again.
struct TripleName {
    char pitchClass;
    // Both 0 and a space mean natural and write no character; 'A' with 'B' fails because only a
    // lower-case 'b' is a flat.
    char mod;
    // Counted in the numbering being converted from. Going down, the result stops at -1, so 0, -3
    // and INT_MIN all give C-1.
    int octave;
    const char *name;
};

// clang-format off
const TripleName toMidiPitch[] = {
    {'A', 0, 4, "A5"},
    {'a', '#', 4, "A#5"},
    {'B', 'b', 3, "Bb4"},  // the modifier as given
    {'C', ' ', -1, "C0"},
    {'A', 0, 9, "A10"},
    {'A', '#', 98, "A#99"},
    {'A', '#', 99, "err"},  // A#100 does not fit
    {'C', 0, 998, "C999"},
    {'C', 0, 999, "err"},
    {'C', 0, -2, "C-1"},
    {'C', '#', -11, "err"},
    {'C', 0, -100, "C-99"},
    {'C', 0, -101, "err"},
    {'C', 0, INT_MAX, "err"},
    {'C', 0, INT_MIN, "err"},
    {'A', 'x', 4, "err"},
    {'A', 'B', 4, "err"},
    {'H', 0, 4, "err"},
    {'\xE1', 0, 4, "err"},
};
// clang-format on

// clang-format off
const TripleName toPitch[] = {
    {'A', 0, 5, "A4"},
    {'C', 0, 1, "C0"},
    {'C', 0, 0, "C-1"},
    {'C', 0, -3, "C-1"},
    {'C', '#', 0, "C#-1"},  // four characters
    {'C', '#', 1, "C#0"},
    {'d', 'b', 7, "Db6"},
    {'G', 0, 11, "G10"},
    {'G', '#', 100, "G#99"},
    {'G', '#', 101, "err"},
    {'G', 0, 1000, "G999"},
    {'G', 0, 1001, "err"},
    {'C', 0, INT_MIN, "C-1"},
    {'C', 0, INT_MAX, "err"},
    {'A', 'x', 5, "err"},
    {'H', 0, 5, "err"},
};
// clang-format on

TEST(Renumbering, PitchToMidiPitch) {
    for (const auto &row : toMidiPitch)
        EXPECT_EQ(nameText(convertPitchToMidiPitch(row.pitchClass, row.mod, row.octave)), row.name)
            << row.pitchClass << " " << int(row.mod) << " " << row.octave;
}

TEST(Renumbering, MidiPitchToPitch) {
    for (const auto &row : toPitch)
        EXPECT_EQ(nameText(convertMidiPitchToPitch(row.pitchClass, row.mod, row.octave)), row.name)
            << row.pitchClass << " " << int(row.mod) << " " << row.octave;
}

TEST(Renumbering, ThereAndBack) {
    for (char letter = 'A'; letter <= 'G'; ++letter) {
        for (const char mod : {'\0', ' ', '#', 'b'}) {
            // The range keeps the shifted octave within 0 to 9. Below -1 the way back would stop
            // at -1 and lose the octave.
            for (int octave = -1; octave <= 8; ++octave) {
                const std::string there = nameText(convertPitchToMidiPitch(letter, mod, octave));
                // Only the last character is read, which is enough for a one-digit octave; A10
                // would read as 0.
                const int newOctave = std::stoi(there.substr(there.size() - 1));
                // A space is given to both calls but never written, so {'C', ' ', -1} goes to C0
                // and comes back as C-1.
                const char written = mod == '#' || mod == 'b' ? mod : char{0};
                const std::string expected =
                    std::string(1, letter) + (written ? std::string(1, written) : "") + std::to_string(octave);
                EXPECT_EQ(nameText(convertMidiPitchToPitch(letter, mod, newOctave)), expected);
            }
        }
    }
}

// clang-format off
const char *const toMidiPitchName[][2] = {
    {"A4", "A5"},
    {"a#4", "A#5"},
    {"Bb3", "Bb4"},
    {"A 4", "A 5"},  // the middle character is copied
    {"AB4", "AB5"},
    {"A44", "A45"},
    {"C-1", "C-2"},  // '-' passes and is copied; the -1 forms are not read back
    {"A9", "A10"},
    {"A#9", "A#10"},
    {"Ac4", "err"},
    {"Ax4", "err"},
    {"A#x", "err"},
    {"H4", "err"},
    {"A", "err"},
    {"", "err"},
    {"C#-1", "err"},
    {"4A", "err"},
};
// clang-format on

TEST(Renumbering, PitchStringToMidiPitchString) {
    // Only the final digit is raised and the middle character stays, so A44 becomes A45, not a
    // name in octave 45.
    for (const auto &row : toMidiPitchName)
        EXPECT_EQ(nameText(convertPitchStringToMidiPitchString(text(row[0]))), row[1]) << '"' << row[0] << '"';
    // A null string gives the same "err" text as an unreadable name, not a null result.
    EXPECT_EQ(nameText(convertPitchStringToMidiPitchString(nullptr)), "err");
}

}  // namespace
