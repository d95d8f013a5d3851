// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace {

struct FieldsRow {
    const char *input;
    char letter;
    char mod;
    int octave;
};

// clang-format off
const FieldsRow fieldRows[] = {
    {"A#4", 'A', '#', 4},
    {"Bb3", 'B', 'b', 3},
    {"a4", 'A', '0', 4},
    {"", '0', '0', 0},
    {"C", 'C', '0', 0},
    {"H4", '0', '0', 0},  // failure values are the digit '0'
    {"A 4", 'A', ' ', 4},
    {"Ax4", 'A', '0', 4},
    {"Ac4", 'A', '0', 4},
    {"AB4", 'A', 'B', 4},
    {"A04", 'A', '0', 4},
    {"A44", 'A', '4', 4},
    {"A#x", 'A', '#', 0},
    {"Ab", 'A', '0', 0},  // length 2: 'b' is no digit
    {"C#-1", 'C', '0', 0},  // length 4
    {"C-1", 'C', '-', 1},
    {"g#9", 'G', '#', 9},
    {"A4 and more", 'A', '0', 0},  // the letter ignores the length
    {"4A", '0', '0', 0},
    {"\xC1#4", '0', '0', 0},
};
// clang-format on

TEST(Fields, Table) {
    for (const auto &row : fieldRows) {
        EXPECT_EQ(pitchClassFromPitchString(text(row.input)), row.letter) << '"' << row.input << '"';
        EXPECT_EQ(modifierFromPitchString(text(row.input)), row.mod) << '"' << row.input << '"';
        EXPECT_EQ(octaveFromPitchString(text(row.input)), row.octave) << '"' << row.input << '"';
    }
    EXPECT_EQ(pitchClassFromPitchString(nullptr), '0');
    EXPECT_EQ(modifierFromPitchString(nullptr), '0');
    EXPECT_EQ(octaveFromPitchString(nullptr), 0);
}

// The lenient modifier test passes a byte when, as a signed 8-bit value, it
// is at most 'b'; a byte that passes is returned, or copied, unchanged.
TEST(Fields, LenientModifierTestAtItsEdges) {
    // clang-format off
    const struct {
        unsigned char byte;
        bool passes;
    } edges[] = {
        {0x01, true},
        {' ', true},
        {'0', true},
        {'Z', true},
        {'a', true},
        {'b', true},
        {'c', false},
        {'z', false},
        {0x7F, false},
        {0x80, true},
        {0xFF, true},  // negative as signed bytes
    };
    // clang-format on
    for (const auto &edge : edges) {
        const char name[] = {'A', static_cast<char>(edge.byte), '4', 0};
        const char expectedMod = edge.passes ? static_cast<char>(edge.byte) : '0';
        EXPECT_EQ(modifierFromPitchString(text(name)), expectedMod) << int(edge.byte);
        const std::string renamed = edge.passes ? std::string{'A', static_cast<char>(edge.byte), '5'} : "err";
        EXPECT_EQ(nameText(convertPitchStringToMidiPitchString(text(name))), renamed) << int(edge.byte);
    }
}

}  // namespace
