// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "support.hpp"
#include "tables.hpp"

namespace {

struct NameFreq {
    const char *name;
    double freq;
};

// Every (letter, modifier) in octave 0: C0 = 16.3516 as a float times the
// six-decimal ratio; Cb is the B below (halved), B# twice C0.
// clang-format off
const NameFreq octaveZero[] = {
    {"C0", 16.351600646972656},
    {"C#0", 17.323915876243593},
    {"Cb0", 15.433858884860992},
    {"D0", 18.354050365402223},
    {"D#0", 19.44543795058441},
    {"Db0", 17.323915876243593},
    {"E0", 20.601725038734436},
    {"E#0", 21.82677060760498},
    {"Eb0", 19.44543795058441},
    {"F0", 21.82677060760498},
    {"F#0", 23.12466255735779},
    {"Fb0", 20.601725038734436},
    {"G0", 24.49971771056366},
    {"G#0", 25.956547218605042},
    {"Gb0", 23.12466255735779},
    {"A0", 27.500007506874088},
    {"A#0", 29.13523297797394},
    {"Ab0", 25.956547218605042},
    {"B0", 30.867717769721985},
    {"B#0", 32.70320129394531},
    {"Bb0", 29.13523297797394},
};
// clang-format on

TEST(PitchFrequency, OctaveZeroOfEveryLetterAndModifier) {
    for (const auto &row : octaveZero) {
        EXPECT_EQ(convertPitchStringToFreq(text(row.name)), row.freq) << row.name;
        const char mod = row.name[2] != 0 ? row.name[1] : char{0};
        EXPECT_EQ(convertPitchToFreq(row.name[0], mod, 0), row.freq) << row.name;
    }
}

// Every octave from -1100 to 0 of every letter and modifier is the octave-0
// pitch scaled as std::ldexp scales it: subnormal results rounded once, to
// nearest with ties to even, and those past the least subnormal to zero.
TEST(PitchFrequency, ScaledAsLdexpScales) {
    for (const auto &row : octaveZero) {
        const char mod = row.name[2] != 0 ? row.name[1] : char{0};
        for (int octave = -1100; octave <= 0; ++octave) {
            const double expected = std::ldexp(row.freq, octave);
            const double got = convertPitchToFreq(row.name[0], mod, octave);
            std::uint64_t gotBits, expectedBits;  // bit for bit: no -0.0 for 0.0
            std::memcpy(&gotBits, &got, sizeof got);
            std::memcpy(&expectedBits, &expected, sizeof expected);
            ASSERT_EQ(gotBits, expectedBits)
                << row.name << " at octave " << octave << ": " << got << " for " << expected;
        }
    }
}

TEST(PitchFrequency, ReferencePitches) {
    EXPECT_EQ(convertPitchStringToFreq(text("A4")), 440.0001201099854);  // not 440.0
    EXPECT_EQ(convertPitchStringToFreq(text("C4")), 261.6256103515625);
    EXPECT_EQ(convertPitchStringToFreq(text("B#3")), 261.6256103515625);
}

TEST(PitchFrequency, EnharmonicSpellingsAgree) {
    const char *same[][2] = {{"E#4", "F4"}, {"Fb4", "E4"}, {"C#4", "Db4"}, {"Cb4", "B3"}, {"B#3", "C4"}};
    for (const auto &pair : same)
        EXPECT_EQ(convertPitchStringToFreq(text(pair[0])), convertPitchStringToFreq(text(pair[1]))) << pair[0];
}

// Octaves scale by powers of two: the same as doubling once per octave, up
// to +infinity, and halving once per octave below 0 while the result is a
// normal number (below that, a single rounding: 2^octave times, not a chain
// of halvings).
TEST(PitchFrequency, OctavesScaleByPowersOfTwo) {
    for (const auto &row : octaveZero) {
        const char mod = row.name[2] != 0 ? row.name[1] : char{0};
        double up = row.freq;
        for (int octave = 0; octave <= 1100; ++octave, up += up)
            ASSERT_EQ(convertPitchToFreq(row.name[0], mod, octave), up) << row.name << " octave " << octave;
        double down = row.freq;
        for (int octave = 0; down >= std::numeric_limits<double>::min(); --octave, down *= 0.5)
            ASSERT_EQ(convertPitchToFreq(row.name[0], mod, octave), down) << row.name << " octave " << octave;
    }
    EXPECT_EQ(convertPitchToFreq('C', 0, -1024), 0x1.05a028p-1020);                           // subnormal, still exact
    EXPECT_EQ(convertPitchToFreq('C', 0, -1079), std::numeric_limits<double>::denorm_min());  // rounded once
    EXPECT_EQ(convertPitchToFreq('C', 0, -1), 8.175800323486328);                             // half of C0
    EXPECT_EQ(convertPitchToFreq('A', 0, INT_MAX), std::numeric_limits<double>::infinity());
    EXPECT_EQ(convertPitchToFreq('A', 0, INT_MIN), 0.0);
}

TEST(PitchFrequency, TripleArguments) {
    const double a4 = convertPitchToFreq('A', 0, 4);
    EXPECT_EQ(convertPitchToFreq('a', 0, 4), a4);
    EXPECT_EQ(convertPitchToFreq('A', ' ', 4), a4);  // a space is natural
    EXPECT_EQ(convertPitchToFreq('A', 'x', 4), 0.0);
    EXPECT_EQ(convertPitchToFreq('A', 'B', 4), 0.0);  // only lower-case b is flat
    EXPECT_EQ(convertPitchToFreq('H', 0, 4), 0.0);
    EXPECT_EQ(convertPitchToFreq('\xC1', 0, 4), 0.0);  // negative char
    EXPECT_EQ(convertPitchToFreq(0, 0, 4), 0.0);
}

TEST(PitchFrequency, StrictParseOfNames) {
    for (const auto &row : strictParse) {
        const double expected = row.letter ? convertPitchToFreq(row.letter, row.mod, row.octave) : 0.0;
        EXPECT_EQ(convertPitchStringToFreq(text(row.input)), expected) << '"' << row.input << '"';
    }
    EXPECT_EQ(convertPitchStringToFreq(nullptr), 0.0);
}

// What the README promises a host: every pitch of octaves 0 to 9 within
// 0.001 cents of exact equal temperament at A4 = 440 Hz.
TEST(PitchFrequency, CloseToExactEqualTemperament) {
    for (int octave = 0; octave <= 9; ++octave)
        for (int semitone = 0; semitone < 12; ++semitone) {
            const std::string name = tables::noteNames[semitone];
            const int note = 12 * (octave + 1) + semitone;
            const double exact = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            const double cents = 1200.0 * std::log2(convertPitchToFreq(name[0], name[1], octave) / exact);
            EXPECT_LT(std::fabs(cents), 0.001) << name << octave;
        }
}

TEST(Version, IsOnePointZero) { EXPECT_EQ(getTunerBundleVersionNumber(), 1.0f); }

}  // namespace
