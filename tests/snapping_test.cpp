// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support.hpp"
#include "tables.hpp"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

struct SnapRow {
    double measured;
    double pitch;      // 0.0: no pitch
    const char *name;  // "" with no pitch
};

// clang-format off
const SnapRow snapRows[] = {
    {440.0, 440.0, "A4"},
    {441.3, 440.0, "A4"},
    {466.16, 29.1352 * 16, "A#4"},  // sharps only, never Bb4
    {16.0, 16.3516, "C0"},  // not folded; the first bin reaches below C0
    {27.5, 27.5, "A0"},
    {32.71, 32.7032, "C1"},  // folded once to 16.355
    {261.6256103515625, 16.3516 * 16, "C4"},
    // Up to half a semitone below a C belongs to that C.
    {261.0, 32.7032 * 8, "C4"},
    {32.0, 32.7032, "C1"},
    {32.7032, 32.7032, "C1"},  // the fold threshold itself is not folded
    {65.4064, 65.4064, "C2"},
    // Octaves beyond one digit are written in decimal while the name fits.
    {16744.0, 32.7032 * 512, "C10"},
    {1e300, std::ldexp(24.4997, 992), "G992"},
    {std::ldexp(29.1352, 99), std::ldexp(29.1352, 99), "A#99"},
    {std::ldexp(29.1352, 100), std::ldexp(29.1352, 100), ""},  // A#100 does not fit
    {std::ldexp(16.3516, 999), std::ldexp(16.3516, 999), "C999"},
    {std::ldexp(16.3516, 1000), std::ldexp(16.3516, 1000), ""},
    {std::numeric_limits<double>::max(), inf, ""},  // C1020 overflows and does not fit
    // No pitch.
    {15.0, 0.0, ""},
    {15.89273, 0.0, ""},
    {31.78545, 0.0, ""},
    {0.0, 0.0, ""},
    {-0.0, 0.0, ""},
    {-440.0, 0.0, ""},
    {std::numeric_limits<double>::denorm_min(), 0.0, ""},
    {inf, 0.0, ""},
    {-inf, 0.0, ""},
    {std::numeric_limits<double>::quiet_NaN(), 0.0, ""},
    {-std::numeric_limits<double>::quiet_NaN(), 0.0, ""},
};
// clang-format on

TEST(Snapping, Table) {
    for (const auto &row : snapRows) {
        EXPECT_EQ(convertApproxFreqToPitchFreq(row.measured), row.pitch) << row.measured;
        EXPECT_EQ(nameText(convertApproxFreqToPitchString(row.measured)), row.name) << row.measured;
    }
}

// Bin 0 is no pitch, bins 1..12 the semitones of octave 0, bin 13 the C
// above them.
std::string binName(int bin) { return bin == 0 ? "" : tables::noteNames[(bin - 1) % 12]; }

std::string expectedName(int bin, int halvings) {
    return bin == 0 ? "" : fitted(binName(bin) + std::to_string(halvings + (bin == 13)), "");
}

// Each bound, at every octave, has no pitch; the doubles just beside it
// belong to the bins on either side.  The lowest bound doubled lies above
// the highest, so it is a bound in octave 0 only.
TEST(Snapping, BoundsBelongToNoBin) {
    for (int i = 0; i < static_cast<int>(tables::boundCount); ++i) {
        for (int k = 0; k <= (i == 0 ? 0 : 1000); ++k) {
            const double bound = std::ldexp(tables::binBounds[i], k);
            EXPECT_EQ(convertApproxFreqToPitchFreq(bound), 0.0) << i << " " << k;
            EXPECT_EQ(nameText(convertApproxFreqToPitchString(bound)), "") << i << " " << k;
            EXPECT_EQ(nameText(convertApproxFreqToPitchString(std::nextafter(bound, -inf))), expectedName(i, k))
                << i << " " << k;
            EXPECT_EQ(nameText(convertApproxFreqToPitchString(std::nextafter(bound, inf))), expectedName(i + 1, k))
                << i << " " << k;
            EXPECT_NE(convertApproxFreqToPitchFreq(std::nextafter(bound, inf)), 0.0) << i << " " << k;
        }
    }
}

// Folding keeps the mantissa: a value and its doublings snap to the same
// letter, one octave up per doubling, at doubled pitch frequencies.
TEST(Snapping, DoublingRaisesTheOctave) {
    const double inRange[] = {15.9,
                              16.3516,
                              17.0,
                              20.6017,
                              27.5,
                              31.78546,
                              32.0,
                              32.7032,
                              std::nextafter(32.7032, -inf),
                              std::nextafter(32.7032, inf)};
    for (const double v : inRange) {
        const std::string base = nameText(convertApproxFreqToPitchString(v));
        const double pitch = convertApproxFreqToPitchFreq(v);
        ASSERT_FALSE(base.empty()) << v;
        const std::string letter = base.substr(0, base.size() - 1);
        const int octave = base.back() - '0';
        for (int k = 0; k <= 1000; ++k) {
            ASSERT_EQ(convertApproxFreqToPitchFreq(std::ldexp(v, k)), std::ldexp(pitch, k)) << v << " " << k;
            ASSERT_EQ(nameText(convertApproxFreqToPitchString(std::ldexp(v, k))),
                      fitted(letter + std::to_string(octave + k), ""))
                << v << " " << k;
        }
    }
}

// The frequency of every name the library writes, octaves 0 to 9, snaps
// back to that name.
TEST(Snapping, NamedFrequenciesSnapBack) {
    for (int semitone = 1; semitone <= 12; ++semitone) {
        const std::string name = binName(semitone);
        const char *letter = name.c_str();
        for (int octave = 0; octave <= 9; ++octave) {
            const double freq = convertPitchToFreq(letter[0], letter[1], octave);
            EXPECT_EQ(nameText(convertApproxFreqToPitchString(freq)), letter + std::to_string(octave)) << freq;
        }
    }
}

// The pitch frequencies snapping returns, within 0.005 cents of exact
// equal temperament at A4 = 440 Hz, and each pitch owning about -49.3 to
// +50.7 cents around it, as the README tells a host's cents meter.
TEST(Snapping, PitchesAndTheirRanges) {
    for (int octave = 0; octave <= 9; ++octave)
        for (int semitone = 0; semitone < 12; ++semitone) {
            const int note = 12 * (octave + 1) + semitone;
            const double exact = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            const double pitch = convertApproxFreqToPitchFreq(exact);
            EXPECT_LT(std::fabs(1200.0 * std::log2(pitch / exact)), 0.005) << note;
            const auto cents = [&](double c) { return exact * std::pow(2.0, c / 1200.0); };
            const std::string name = tables::noteNames[semitone] + std::to_string(octave);
            EXPECT_EQ(nameText(convertApproxFreqToPitchString(cents(-49.2))), name) << note;
            EXPECT_EQ(nameText(convertApproxFreqToPitchString(cents(50.6))), name) << note;
            EXPECT_NE(nameText(convertApproxFreqToPitchString(cents(-49.4))), name) << note;
            EXPECT_NE(nameText(convertApproxFreqToPitchString(cents(50.8))), name) << note;
        }
}

}  // namespace
