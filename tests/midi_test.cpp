// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support.hpp"
#include "tables.hpp"

namespace {

// Checks the arithmetic between pitch names and MIDI note numbers in both directions. Table rows
// first pin the triple-to-note function down to the edges of an int, and the string reader is then
// compared with that function, so a fault there can surface in both tests. Naming is checked by
// hand-written rows, by reading names back, and by a sweep against a separate naming table.
struct TripleNote {
    char pitchClass;
    // A modifier moves the note but not the octave number, so B#3 is 60, the same as C4, and Cb4
    // is 59.
    char mod;
    int octave;
    // A failure gives 0, which is also the valid note of C-1, so the result alone can't tell the
    // two apart.
    int note;
};

// clang-format off
const TripleNote tripleNotes[] = {
    {'C', 0, 4, 60},
    {'A', 0, 4, 69},
    {'B', 0, 3, 59},
    {'B', '#', 3, 60},
    {'C', 'b', 4, 59},
    {'E', '#', 4, 65},
    {'F', 'b', 4, 64},
    {'C', 0, 0, 12},
    {'C', 'b', 0, 11},
    {'a', ' ', 4, 69},
    {'C', 0, -1, 0},
    {'B', '#', 9, 132},
    {'C', 0, -2, -12},
    // Failures.
    {'A', 'x', 4, 0},
    {'A', 'B', 4, 0},
    {'H', 0, 4, 0},
    {'\x80', 0, 4, 0},
    // 12 * (octave + 1) + offset beyond an int.
    {'C', 0, 178956969, 2147483640},
    {'G', 0, 178956969, INT_MAX},
    {'G', '#', 178956969, 0},  // INT_MAX + 1
    {'C', 0, 178956970, 0},
    {'E', 0, -178956972, INT_MIN},
    {'D', '#', -178956972, 0},  // INT_MIN - 1
    {'E', 'b', -178956972, 0},
    {'C', 0, INT_MAX, 0},
    {'C', 0, INT_MIN, 0},
    {'B', '#', INT_MIN, 0},
};
// clang-format on

TEST(MidiNote, OfTriples) {
    for (const auto &row : tripleNotes)
        EXPECT_EQ(convertPitchToMidiNote(row.pitchClass, row.mod, row.octave), row.note)
            << row.pitchClass << " " << int(row.mod) << " " << row.octave;
}

TEST(MidiNote, OfNamesGoesThroughTheStrictParse) {
    for (const auto &row : strictParse) {
        // A row with a zero letter is one the parse must reject, and its note is 0.
        const int expected = row.letter ? convertPitchToMidiNote(row.letter, row.mod, row.octave) : 0;
        EXPECT_EQ(convertPitchStringToMidiNote(text(row.input)), expected) << '"' << row.input << '"';
    }
    // The strict parse drops the '-' and reads octave 1, so the result is 12 * (1 + 1) = 24, not
    // the 0 of a real C-1.
    EXPECT_EQ(convertPitchStringToMidiNote(text("C-1")), 24);
    EXPECT_EQ(convertPitchStringToMidiNote(nullptr), 0);
}

struct NoteNames {
    int note;
    const char *pitch;
    // This octave is note / 12, one above the other name's, so it outgrows four characters sooner:
    // 12011 is B999 in one numbering and "err" here.
    const char *midiPitch;
};

// clang-format off
const NoteNames noteNames[] = {
    {0, "C-1", "C0"},  // lowest MIDI note
    {1, "C#-1", "C#0"},  // four characters
    {11, "B-1", "B0"},
    {12, "C0", "C1"},
    {60, "C4", "C5"},
    {61, "C#4", "C#5"},  // sharps only
    {69, "A4", "A5"},
    {71, "B4", "B5"},
    {119, "B8", "B9"},
    {120, "C9", "C10"},
    {127, "G9", "G10"},  // highest MIDI note
    {131, "B9", "B10"},
    {132, "C10", "C11"},
    {1199, "B98", "B99"},
    {1212, "C100", "C101"},
    {1213, "err", "err"},  // C#100 does not fit in four characters
    {12011, "B999", "err"},
    {INT_MAX, "err", "err"},
    {-1, "err", "err"},
    {-13, "err", "err"},
    {INT_MIN, "err", "err"},
};
// clang-format on

TEST(MidiNote, NamesInBothNumberings) {
    for (const auto &row : noteNames) {
        EXPECT_EQ(nameText(convertMidiNoteToPitchString(row.note)), row.pitch) << row.note;
        EXPECT_EQ(nameText(convertMidiNoteToMidiPitchString(row.note)), row.midiPitch) << row.note;
    }
}

TEST(MidiNote, NameRoundTrip) {
    // C0 to B9 is the span of one-digit octaves. Note 132 would fail, since its name C10 reads
    // back as C0, note 12.
    for (int note = 12; note <= 131; ++note)
        EXPECT_EQ(convertPitchStringToMidiNote(convertMidiNoteToPitchString(note)), note);
}

// The names of consecutive notes climb the naming table and wrap into the
// next octave, for every non-negative note up to where names stop fitting.
TEST(MidiNote, NamesFollowTheNamingTable) {
    // The last note is 12011, B999; from 12012 on, the octave has four digits and neither name
    // fits.
    for (int note = 0; note < 12 * 1001; ++note) {
        const std::string letter = tables::noteNames[note % 12];
        // Note 61 has index 1 and octave 61 / 12 - 1 = 4, hence C#4.
        ASSERT_EQ(nameText(convertMidiNoteToPitchString(note)), fitted(letter + std::to_string(note / 12 - 1), "err"))
            << note;
        ASSERT_EQ(nameText(convertMidiNoteToMidiPitchString(note)), fitted(letter + std::to_string(note / 12), "err"))
            << note;
    }
}

}  // namespace
