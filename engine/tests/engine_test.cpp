// SPDX-License-Identifier: MIT
// The tuner engine on synthetic sound, where the truth is known exactly:
// pure and harmonic tones, quiet ones, silence and noise, the end of a
// note, any block length, and no allocation once it is created.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "signals.hpp"
#include "tunepitch.h"
#include "tunepitch_tuner.h"

namespace {

using namespace signals;

struct ToneCase {
    double rate;
    int midi;
    double cents, peakDb;
    const char *name;
};

void PrintTo(const ToneCase &c, std::ostream *out) {
    *out << c.name << " " << c.cents << " c at " << c.peakDb << " dBFS, " << c.rate << " Hz";
}

class Tones : public testing::TestWithParam<ToneCase> {};

// Once the note is stable (0.1 s on), every display names it and reads
// its cents within 0.1.
TEST_P(Tones, ReadWithinATenthOfACent) {
    const ToneCase c = GetParam();
    Tuner tuner(c.rate);
    ASSERT_NE(tuner.t, nullptr);
    for (const TunepitchDisplay &d : displays(tuner.t, tone(hzOf(c.midi, c.cents), 0.6, c.rate, c.peakDb))) {
        if (d.time < 0.1) continue;
        ASSERT_TRUE(d.sounding) << d.time;
        EXPECT_STREQ(d.name, c.name);
        EXPECT_EQ(d.midiNote, c.midi);
        EXPECT_NEAR(d.cents, c.cents, 0.1) << d.time;
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, Tones,
                         testing::Values(ToneCase{44100, 21, 0, -6, "A0"},     // the lowest piano note
                                         ToneCase{44100, 40, 13, -6, "E2"},    // a guitar's low E
                                         ToneCase{44100, 69, -27, -50, "A4"},  // quiet
                                         ToneCase{48000, 91, 13, -6, "G6"},
                                         ToneCase{48000, 101, -27, -6, "F7"},  // a period of a few samples
                                         ToneCase{44100, 108, 0, -50, "C8"},   // the highest piano note
                                         ToneCase{22050, 60, 0, -6, "C4"},     // the lowest rate a plugin gets
                                         ToneCase{96000, 45, -27, -6, "A2"}, ToneCase{192000, 33, 13, -6, "A1"}));

TEST(Engine, NamesTheMissingFundamental) {
    Tuner tuner(44100);
    // Harmonics 2 to 8 of A1 (55 Hz), nothing at 55 Hz: a listener hears A1.
    const auto shown = displays(tuner.t, tone(55.0, 0.6, 44100, -12, {2, 3, 4, 5, 6, 7, 8}));
    EXPECT_STREQ(shown.back().name, "A1");
}

TEST(Engine, HoldsTheLowNoteWhenItsFundamentalFades) {
    // E2 whose fundamental falls 30 dB under the second harmonic over a
    // second, as a low string decays: it stays E2, never E3.
    Tuner tuner(44100);
    const double rate = 44100, hz = hzOf(40);
    std::vector<float> sound(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / rate, fundamental = std::pow(10.0, -1.5 * t);
        double v = fundamental * std::sin(2 * std::numbers::pi * hz * t);
        for (int h = 2; h <= 6; ++h)
            v += (h == 2 ? 1.0 : 0.3 * fundamental) * std::sin(2 * std::numbers::pi * hz * h * t);
        sound[i] = static_cast<float>(0.2 * v);
    }
    int shownE2 = 0;
    for (const auto &d : displays(tuner.t, sound)) {
        if (!d.sounding) continue;
        EXPECT_STREQ(d.name, "E2") << d.time;
        ++shownE2;
    }
    EXPECT_GT(shownE2, 100);
}

struct StringCase {
    double rate;
    int midi;
    double inharmonicity, fundamental;
    const char *name;
};

void PrintTo(const StringCase &c, std::ostream *out) { *out << c.name << " B=" << c.inharmonicity << " at " << c.rate; }

class Strings : public testing::TestWithParam<StringCase> {};

// The stretched partials pull the period sharp (by 3 to 11 cents here);
// once the note is held, the display reads the fundamental partial, also
// where it is 35 dB under the second (then from the next partials).
TEST_P(Strings, ReadTheFundamentalPartial) {
    const StringCase c = GetParam();
    Tuner tuner(c.rate);
    const double f0 = hzOf(c.midi), partial = f0 * std::sqrt(1.0 + c.inharmonicity);
    int settled = 0;
    for (const TunepitchDisplay &d : displays(tuner.t, struckString(f0, c.inharmonicity, c.fundamental, 1.2, c.rate))) {
        if (d.time < 0.7) continue;
        ASSERT_TRUE(d.sounding) << d.time;
        EXPECT_STREQ(d.name, c.name);
        EXPECT_NEAR(1200.0 * std::log2(d.frequency / partial), 0.0, 2.0) << d.time;
        ++settled;
    }
    EXPECT_GT(settled, 0);
}

// The stretched partials leave d' high at the string's period however
// steady its pitch: the note still shows within 250 ms, and only its name.
TEST_P(Strings, NamedWithin250Ms) {
    const StringCase c = GetParam();
    Tuner tuner(c.rate);
    double first = -1.0;
    for (const TunepitchDisplay &d :
         displays(tuner.t, struckString(hzOf(c.midi), c.inharmonicity, c.fundamental, 0.6, c.rate))) {
        if (!d.sounding) continue;
        EXPECT_STREQ(d.name, c.name) << d.time;
        if (first < 0.0) first = d.time;
    }
    EXPECT_GE(first, 0.0);
    EXPECT_LE(first, 0.25);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Strings,
    testing::Values(StringCase{44100, 33, 0.0008, 0.3, "A1"}, StringCase{48000, 21, 0.0005, 0.3, "A0"},
                    StringCase{44100, 28, 0.0006, 0.01, "E1"}, StringCase{44100, 21, 0.001, 0.01, "A0"},
                    // The history at the rate itself, and at every 34th sample.
                    StringCase{8000, 33, 0.0008, 0.3, "A1"}, StringCase{384000, 44, 0.0004, 0.3, "G#2"}));

TEST(Engine, ShowsNothingInSilenceOrNoise) {
    std::mt19937 random(7);
    for (double db : {-75.0, -40.0, -6.0}) {
        Tuner tuner(44100);
        std::normal_distribution<float> noise(0.0f, static_cast<float>(std::pow(10.0, db / 20.0)));
        std::vector<float> sound(std::size_t{44100} * 2);
        for (float &s : sound) s = noise(random);
        for (const auto &d : displays(tuner.t, sound)) ASSERT_FALSE(d.sounding) << db << " dBFS at " << d.time;
    }
    Tuner tuner(44100);
    std::vector<float> silence(44100, 0.0f);
    silence[100] = NAN;  // not a number is silence too
    silence[200] = INFINITY;
    for (const auto &d : displays(tuner.t, silence)) {
        ASSERT_FALSE(d.sounding);
        EXPECT_EQ(d.level, -120.0);
    }
}

TEST(Engine, NamesANoteAtMinus70dBFS) {
    Tuner tuner(44100);
    const auto shown = displays(tuner.t, tone(hzOf(57), 0.5, 44100, -70));
    EXPECT_STREQ(shown.back().name, "A3");
    EXPECT_NEAR(shown.back().level, -73.0, 0.5);  // RMS of a sine is 3 dB under its peak
}

TEST(Engine, EndsTheNoteSoonAfterTheSound) {
    Tuner tuner(44100);
    std::vector<float> sound = tone(hzOf(64), 0.5, 44100, -6);
    const double stop = static_cast<double>(sound.size()) / 44100;
    sound.resize(sound.size() + 44100 / 2, 0.0f);
    double ended = -1.0;
    for (const auto &d : displays(tuner.t, sound))
        if (d.time > stop && !d.sounding && ended < 0.0) ended = d.time;
    ASSERT_GT(ended, 0.0);
    EXPECT_LT(ended - stop, 0.150);
}

TEST(Engine, ShowsANewNoteWithin50ms) {
    for (int midi : {40, 52, 69, 84, 100}) {
        Tuner tuner(44100);
        std::vector<float> sound(44100 / 2, 0.0f);
        const double onset = 0.5;
        const auto note = tone(hzOf(midi), 0.3, 44100, -12);
        sound.insert(sound.end(), note.begin(), note.end());
        double shown = -1.0;
        for (const auto &d : displays(tuner.t, sound))
            if (d.sounding && shown < 0.0) shown = d.time;
        EXPECT_LT(shown - onset, 0.050) << midi;
        EXPECT_GT(shown, onset) << midi;
    }
}

TEST(Engine, AnyBlockLengthGivesTheSameDisplays) {
    const auto sound = tone(hzOf(45, 7), 0.4, 48000, -20);
    Tuner whole(48000);
    const auto expected = displays(whole.t, sound);
    for (std::size_t block : {1, 64, 333, 1024, 8192}) {
        Tuner tuner(48000);
        std::vector<TunepitchDisplay> got;
        unsigned analyses = 0;
        for (std::size_t at = 0; at < sound.size(); at += block) {
            const std::size_t n = std::min(block, sound.size() - at);
            analyses += tunepitchTunerProcess(tuner.t, sound.data() + at, n);
        }
        tunepitchTunerProcess(tuner.t, sound.data(), 0);
        EXPECT_EQ(analyses, expected.size()) << block;
        const TunepitchDisplay &d = *tunepitchTunerDisplay(tuner.t);
        EXPECT_EQ(std::string(d.name), expected.back().name) << block;
        EXPECT_EQ(d.frequency, expected.back().frequency) << block;
    }
}

// The hop docs/tuner.md cites, at the ends of the rates and between, and
// one analysis for each hop fed, none for a part of one.
TEST(Engine, AnalysesOnceAHop) {
    const struct {
        double rate;
        std::size_t hop;
    } rows[] = {
        {TUNEPITCH_TUNER_MIN_RATE, 32}, {44100, 256}, {48000, 256}, {96000, 512}, {TUNEPITCH_TUNER_MAX_RATE, 2048}};
    for (const auto &row : rows) {
        Tuner tuner(row.rate);
        const std::size_t hop = tunepitchTunerHop(tuner.t);
        EXPECT_EQ(hop, row.hop) << row.rate;
        const std::vector<float> sound(10 * hop + hop - 1, 0.0f);
        EXPECT_EQ(tunepitchTunerProcess(tuner.t, sound.data(), sound.size()), 10u) << row.rate;
    }
}

TEST(Engine, TunesToAnotherReference) {
    Tuner tuner(44100);
    EXPECT_EQ(tunepitchTunerSetReference(tuner.t, 500.0), 0);  // out of range: kept
    ASSERT_EQ(tunepitchTunerSetReference(tuner.t, 442.0), 1);
    const auto shown = displays(tuner.t, tone(442.0 * std::pow(2.0, 10.0 / 1200.0), 0.4, 44100, -6));
    EXPECT_STREQ(shown.back().name, "A4");
    EXPECT_NEAR(shown.back().cents, 10.0, 0.1);
    tunepitchTunerReset(tuner.t);
    EXPECT_FALSE(tunepitchTunerDisplay(tuner.t)->sounding);
}

// Reset forgets all audio: after a note over a DC offset, the next sound
// reads to the bit as on a new tuner (the ring's running sum with it).
TEST(Engine, ReadsAfterAResetAsANewTuner) {
    auto before = tone(hzOf(57), 0.3, 44100, -6);
    for (float &v : before) v += 0.3f;
    const auto sound = tone(hzOf(64, 7), 0.4, 44100, -20);
    Tuner fresh(44100), reset(44100);
    const auto expected = displays(fresh.t, sound);
    displays(reset.t, before);
    tunepitchTunerReset(reset.t);
    const auto got = displays(reset.t, sound);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_STREQ(got[i].name, expected[i].name) << i;
        EXPECT_EQ(got[i].frequency, expected[i].frequency) << i;
        EXPECT_EQ(got[i].level, expected[i].level) << i;
    }
}

// The written pitch of transposing instruments, and flat spellings: the
// name and MIDI note move together, also under the library's lowest pitch
// (C0), where the name is written from the MIDI number; Hz and cents stay
// the sound's.
TEST(Engine, ShowsWrittenPitchWithSharpsOrFlats) {
    struct Row {
        int sounding, transpose, flats;
        const char *name;
        int midi;
    };
    const Row rows[] = {
        {58, 0, 0, "A#3", 58},    {58, 0, 1, "Bb3", 58},    {58, 2, 0, "C4", 60},
        {58, 9, 1, "G4", 67},     {58, 7, 1, "F4", 65},     {58, -12, 1, "Bb2", 46},
        {58, 12, 0, "A#4", 70},   {58, 1, 1, "B3", 59},     {58, 14, 0, "C5", 72},   // a tenor saxophone
        {58, 24, 1, "Bb5", 82},   {58, -24, 0, "A#1", 34},  {21, -12, 0, "A-1", 9},  // A0 written an octave down
        {22, -24, 1, "Bb-2", -2}, {108, 24, 0, "C10", 132},
    };
    for (const Row &r : rows) {
        const double hz = hzOf(r.sounding, 7.0);
        Tuner tuner(48000);
        ASSERT_EQ(tunepitchTunerSetTranspose(tuner.t, r.transpose), 1);
        tunepitchTunerSetFlats(tuner.t, r.flats);
        const TunepitchDisplay d = displays(tuner.t, tone(hz, 0.3, 48000, -6)).back();
        ASSERT_TRUE(d.sounding) << r.name;
        EXPECT_STREQ(d.name, r.name) << r.transpose << " " << r.flats;
        EXPECT_STREQ(d.target, r.name) << r.transpose << " " << r.flats;
        EXPECT_EQ(d.midiNote, r.midi) << r.transpose << " " << r.flats;
        EXPECT_NEAR(d.cents, 7.0, 0.1) << r.name;
        EXPECT_NEAR(d.frequency, hz, 0.05) << r.name;
        EXPECT_NEAR(d.targetHz, hzOf(r.sounding), 0.01) << r.name;
    }
    Tuner tuner(48000);
    EXPECT_EQ(tunepitchTunerSetTranspose(tuner.t, TUNEPITCH_TUNER_MAX_TRANSPOSE + 1), 0);
    EXPECT_EQ(tunepitchTunerSetTranspose(tuner.t, TUNEPITCH_TUNER_MIN_TRANSPOSE - 1), 0);
}

// Sounds that are no note: every analysis shows none.
struct NoNoteCase {
    const char *what;
    double rate;
    std::vector<float> (*sound)(double rate);
};

void PrintTo(const NoNoteCase &c, std::ostream *out) { *out << c.what << " at " << c.rate << " Hz"; }

class NoNote : public testing::TestWithParam<NoNoteCase> {};

TEST_P(NoNote, ShowsNothing) {
    const NoNoteCase c = GetParam();
    Tuner tuner(c.rate);
    for (const TunepitchDisplay &d : displays(tuner.t, c.sound(c.rate)))
        ASSERT_FALSE(d.sounding) << d.name << " at " << d.time;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, NoNote,
    testing::Values(
        // A constant: its difference function is float rounding only.
        NoNoteCase{"DC 0.1", 44100, [](double rate) { return std::vector<float>(std::size_t(3 * rate), 0.1f); }},
        NoNoteCase{"DC 0.001", 44100, [](double rate) { return std::vector<float>(std::size_t(3 * rate), 0.001f); }},
        NoNoteCase{"DC 1.0", 192000, [](double rate) { return std::vector<float>(std::size_t(2 * rate), 1.0f); }},
        NoNoteCase{"20 Hz square wave", 44100,
                   [](double rate) {
                       std::vector<float> out(std::size_t(3 * rate));
                       for (std::size_t i = 0; i < out.size(); ++i)
                           out[i] = std::fmod(static_cast<double>(i) * 20.0 / rate, 1.0) < 0.5 ? 0.3f : -0.3f;
                       return out;
                   }},
        // Above the musical range, loud or quiet.
        NoNoteCase{"5 kHz sine at -6 dBFS", 44100, [](double rate) { return tone(5000, 1, rate, -6); }},
        NoNoteCase{"9 kHz sine at -6 dBFS", 48000, [](double rate) { return tone(9000, 1, rate, -6); }},
        NoNoteCase{"12 kHz sine at -20 dBFS", 44100, [](double rate) { return tone(12000, 1, rate, -20); }},
        NoNoteCase{"17.64 kHz sine at -80 dBFS", 44100, [](double rate) { return tone(17640, 1, rate, -80); }},
        NoNoteCase{"20 kHz sine at -6 dBFS", 96000, [](double rate) { return tone(20000, 1, rate, -6); }},
        // Noise-shaped dither, as a 16-bit render leaves in its silence:
        // white noise through (1 - z^-1)^3, about -83 dBFS RMS, its
        // energy at the top of the band.
        NoNoteCase{"noise-shaped dither", 44100,
                   [](double rate) {
                       std::vector<float> out = noise(3, rate, -92);
                       for (int pass = 0; pass < 3; ++pass)
                           for (std::size_t i = out.size() - 1; i > 0; --i) out[i] -= out[i - 1];
                       return out;
                   }},
        NoNoteCase{"50 Hz hum at -30 dBFS", 44100, [](double rate) { return hum(50, 3, rate, -30); }},
        NoNoteCase{"60 Hz hum at -35 dBFS", 48000, [](double rate) { return hum(60, 3, rate, -35); }}));

// Mains hum away from 50 and 60 Hz, or with a partial off the series,
// from the first sample: no analysis shows a note.
struct HumCase {
    std::vector<double> partials, phases;
    double rmsDb;
};

void PrintTo(const HumCase &c, std::ostream *out) {
    for (double hz : c.partials) *out << hz << " Hz ";
    *out << "at " << c.rmsDb << " dBFS";
}

class Hum : public testing::TestWithParam<HumCase> {};

TEST_P(Hum, NamesNothing) {
    const HumCase c = GetParam();
    Tuner tuner(44100);
    for (const TunepitchDisplay &d : displays(tuner.t, humOf(c.partials, c.phases, 3, 44100, c.rmsDb)))
        ASSERT_FALSE(d.sounding) << d.name << " at " << d.time;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Engine, Hum, testing::Values(
    HumCase{{47, 94, 141}, {0, 1, 2}, -70},         // the mains range's ends
    HumCase{{53, 106, 159}, {2, 0, 4}, -40},
    HumCase{{57, 114, 171}, {1, 2, 3}, -54},
    HumCase{{63, 126, 189}, {5, 1, 2}, -62},
    HumCase{{49.8, 99.6, 149.4}, {0, 1.5, 3}, -66},  // mains drifting
    HumCase{{49.8, 99.6, 149.4}, {2.8, 3.5, 5.8}, -54},
    HumCase{{60.2, 120.4, 180.6}, {1.2, 4.6, 5.9}, -60},
    HumCase{{50, 100, 145}, {0, 0, 0}, -70},         // a partial off the series
    HumCase{{50, 100, 145}, {1, 2, 3}, -40},
    HumCase{{60, 120, 175}, {4, 0.5, 2}, -50}));
// clang-format on

// A note over, after or among what used to hide it or fake another
// name: from `from` seconds to `until` every display names it, no display
// names another, and with `endsSilent` the last display shows no note.
struct NoteCase {
    const char *what;
    double rate;
    std::vector<float> (*sound)(double rate);
    const char *name;
    double from, until;
    bool endsSilent = false;
};

void PrintTo(const NoteCase &c, std::ostream *out) { *out << c.what << " at " << c.rate << " Hz"; }

class Note : public testing::TestWithParam<NoteCase> {};

TEST_P(Note, IsNamedInItsOwnOctave) {
    const NoteCase c = GetParam();
    Tuner tuner(c.rate);
    int shown = 0;
    const auto all = displays(tuner.t, c.sound(c.rate));
    for (const TunepitchDisplay &d : all) {
        if (d.sounding) {
            EXPECT_STREQ(d.name, c.name) << d.time;
        }
        if (d.time < c.from || d.time > c.until) continue;
        ASSERT_TRUE(d.sounding) << d.time;
        ++shown;
    }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(all.back().notes, 1u);  // one note: no re-attack in a rise or a decay
    if (c.endsSilent) {
        EXPECT_FALSE(all.back().sounding);
    }
}

const std::vector<int> sixHarmonics{1, 2, 3, 4, 5, 6};

// Six harmonics at 1/h, peaking near -6 dBFS.
std::vector<float> bright(double hz, double seconds, double rate) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < out.size(); ++i) {
        double v = 0.0;
        for (int h : sixHarmonics)
            if (hz * h < rate / 2) v += std::sin(2.0 * std::numbers::pi * hz * h * static_cast<double>(i) / rate) / h;
        out[i] = static_cast<float>(0.2 * v);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Note,
    testing::Values(
        NoteCase{"A4 over a DC offset of 0.3", 44100,
                 [](double rate) {
                     auto out = tone(440, 1, rate, -12);
                     for (float &s : out) s += 0.3f;
                     return out;
                 },
                 "A4", 0.05, 1.0},
        // The noise ends at 1 s; the note must show within 50 ms.
        NoteCase{"A4 right after 1 s of noise at -8 dBFS", 44100,
                 [](double rate) { return noise(1, rate, -7.9) + tone(440, 2, rate, -9); }, "A4", 1.05, 3.0},
        NoteCase{"A4 right after 0.1 s of 1e30", 44100,
                 [](double rate) {
                     std::vector<float> out(std::size_t(0.1 * rate));
                     for (std::size_t i = 0; i < out.size(); ++i) out[i] = i % 2 ? 1e30f : -1e30f;
                     return out + tone(440, 2, rate, -9);
                 },
                 "A4", 0.15, 2.1},
        NoteCase{"six-harmonic C8", 44100, [](double rate) { return bright(hzOf(108), 0.5, rate); }, "C8", 0.05, 0.5},
        NoteCase{"six-harmonic C8", 48000, [](double rate) { return bright(hzOf(108), 0.5, rate); }, "C8", 0.05, 0.5},
        NoteCase{"six-harmonic G#7", 48000, [](double rate) { return bright(hzOf(104), 0.5, rate); }, "G#7", 0.05, 0.5},
        NoteCase{"six-harmonic C7", 22050, [](double rate) { return bright(hzOf(96), 0.5, rate); }, "C7", 0.05, 0.5},
        NoteCase{"six-harmonic F#7", 22050, [](double rate) { return bright(hzOf(102), 0.5, rate); }, "F#7", 0.05, 0.5},
        NoteCase{"six-harmonic A6", 8000, [](double rate) { return bright(hzOf(93), 0.5, rate); }, "A6", 0.05, 0.5},
        // The lowest and highest rates, up to a third of the rate.
        NoteCase{"E7, near a third of the rate", 8000, [](double rate) { return tone(hzOf(100), 0.5, rate, -6); }, "E7",
                 0.05, 0.5},
        // Up to 0.42 of the rate, where a period spans 2.4 samples.
        NoteCase{"G7, 0.39 of the rate", 8000, [](double rate) { return tone(hzOf(103), 0.5, rate, -6); }, "G7", 0.05,
                 0.5},
        NoteCase{"G#7, 0.415 of the rate", 8000, [](double rate) { return tone(hzOf(104), 0.5, rate, -6); }, "G#7",
                 0.05, 0.5},
        NoteCase{"C#8, 0.40 of the rate", 11025, [](double rate) { return tone(hzOf(109), 0.5, rate, -6); }, "C#8",
                 0.05, 0.5},
        NoteCase{"six-harmonic F#6", 8000, [](double rate) { return bright(hzOf(90), 0.5, rate); }, "F#6", 0.05, 0.5},
        NoteCase{"six-harmonic B6", 11025, [](double rate) { return bright(hzOf(95), 0.5, rate); }, "B6", 0.05, 0.5},
        NoteCase{"A0", 384000, [](double rate) { return tone(hzOf(21), 0.5, rate, -6); }, "A0", 0.1, 0.5},
        NoteCase{"C8", 384000, [](double rate) { return tone(hzOf(108), 0.5, rate, -6); }, "C8", 0.05, 0.5},
        // A release whose fundamental dies at 300 dB a second while the
        // second harmonic, 14 dB down, dies at 60: no E3 after the E2.
        NoteCase{"E2 released, its second harmonic outliving it", 44100,
                 [](double rate) {
                     std::vector<float> out(std::size_t(1.6 * rate));
                     const double f = hzOf(40), pi = std::numbers::pi;
                     for (std::size_t i = 0; i < out.size(); ++i) {
                         const double t = static_cast<double>(i) / rate, r = std::max(0.0, t - 0.5);
                         const double g = std::pow(10.0, -15.0 * r), g2 = std::pow(10.0, -3.0 * r - 0.7);
                         const double second = r > 0.0 ? std::max(g, g2) : 1.0;
                         out[i] =
                             static_cast<float>(0.25 * (g * (std::sin(2 * pi * f * t) + 0.3 * std::sin(6 * pi * f * t) +
                                                             0.2 * std::sin(8 * pi * f * t)) +
                                                        0.5 * second * std::sin(4 * pi * f * t)));
                     }
                     return out;
                 },
                 "E2", 0.05, 0.5},
        // An onset rising 40 dB in 60 ms over a tone an octave below that
        // dies in 20 ms (a flute's breath before its note speaks): A5
        // from the start, never A4.
        NoteCase{"A5 over a fading tone an octave below at its onset", 44100,
                 [](double rate) {
                     std::vector<float> out(std::size_t(0.6 * rate));
                     const double f = hzOf(81), pi = std::numbers::pi;
                     for (std::size_t i = 0; i < out.size(); ++i) {
                         const double t = static_cast<double>(i) / rate;
                         const double rise = std::pow(10.0, 2.0 * std::min(1.0, t / 0.06) - 2.0);
                         out[i] = static_cast<float>(
                             0.3 * rise *
                             (std::sin(2 * pi * f * t) + 0.5 * std::exp(-t / 0.02) * std::sin(pi * f * t + 0.3)));
                     }
                     return out;
                 },
                 "A5", 0.06, 0.6},
        // An attack whose first 0.1 s repeats only every three periods (a
        // loop of three periods, a resonance a twelfth below, fading): B3,
        // never E2.
        NoteCase{"B3 over a fading tone a twelfth below at its onset", 44100,
                 [](double rate) {
                     std::vector<float> out(std::size_t(0.6 * rate));
                     const double f = hzOf(59), pi = std::numbers::pi;
                     for (std::size_t i = 0; i < out.size(); ++i) {
                         const double t = static_cast<double>(i) / rate;
                         out[i] =
                             static_cast<float>(0.3 * (std::sin(2 * pi * f * t) +
                                                       0.5 * std::exp(-t / 0.1) * std::sin(2 * pi * f / 3 * t + 0.5)));
                     }
                     return out;
                 },
                 "B3", 0.1, 0.6},
        // A high note decaying 60 dB a second over a steady tone an octave
        // below and 40 dB under its peak (a piano sample's tail): E7, then
        // no note, never E6.
        NoteCase{"E7 decaying over a faint tone an octave below", 44100,
                 [](double rate) {
                     std::vector<float> out(std::size_t(1.5 * rate));
                     const double f = hzOf(100), pi = std::numbers::pi;
                     for (std::size_t i = 0; i < out.size(); ++i) {
                         const double t = static_cast<double>(i) / rate;
                         out[i] = static_cast<float>(
                             0.3 * (std::pow(10.0, -3.0 * t) * std::sin(2 * pi * f * t) + 0.01 * std::sin(pi * f * t)));
                     }
                     return out;
                 },
                 "E7", 0.05, 0.3, true},
        // A note over hum, at first 20 dB louder and decaying 40 dB a
        // second: it keeps its name down to the hum (0.5 s after its
        // onset), and the hum before and after it is no note.
        // 60 Hz at 0.5, learned and notched, stopping into 0.5 s of
        // dithered silence: the notches go with it, and A4 at 0.05
        // shows within 50 ms.
        NoteCase{"A4 after 60 Hz hum that stops", 48000,
                 [](double rate) {
                     const auto sound = tone(60, 1.0, rate, -6) + silence(0.5, rate) + tone(440, 1.0, rate, -26);
                     return mixAt(sound, noise(2.5, rate, -101), 0.0, rate);
                 },
                 "A4", 1.55, 2.5},
        NoteCase{"A2 decaying into 50 Hz hum", 44100,
                 [](double rate) {
                     auto note = tone(hzOf(45), 1.5, rate, -6, {1, 2, 3});
                     for (std::size_t i = 0; i < note.size(); ++i)
                         note[i] *= static_cast<float>(std::pow(10.0, -2.0 * static_cast<double>(i) / rate));
                     return mixAt(hum(50, 3, rate, -30), note, 0.5, rate);
                 },
                 "A2", 0.55, 0.85, true}));

// After a change of reference with A4 held, the name and the MIDI note
// agree from the next analysis: 440 Hz is A#4 (MIDI 70) at A4 = 415.
// Notes sounding together: a strum of a guitar's six strings, a violin's
// double stops.  Whatever shows is one of the notes played, steadily (or
// nothing), never their common subharmonic or a neighbour.
struct ChordCase {
    const char *sound;
    std::vector<int> notes;  // MIDI
    std::vector<double> hz;  // each note's frequency
    double gap;              // seconds between the notes' onsets, 0 for together
    bool up;                 // from the highest note down
    int louder;              // the index of a note three times as loud, -1 for none
    bool bowedTones;         // bowed (12 harmonics) rather than plucked with stretched partials
};

void PrintTo(const ChordCase &c, std::ostream *out) { *out << c.sound; }

class Chords : public testing::TestWithParam<ChordCase> {};

TEST_P(Chords, NameOnlyPlayedNotes) {
    const ChordCase c = GetParam();
    const double rate = 44100;
    std::vector<float> sound = silence(3.0, rate);
    if (c.bowedTones)
        for (std::size_t k = 0; k < c.hz.size(); ++k)
            sound =
                mixAt(sound, bowed(c.hz[k], 12, 2.8, rate, static_cast<int>(k) == c.louder ? 0.15 : 0.05), 0.1, rate);
    else
        sound = strum(c.hz, c.gap, c.up, c.louder, 3.0, rate);
    Tuner tuner(rate);
    std::string unplayed;
    std::vector<int> shown;  // the notes shown, a new entry at each change
    for (const TunepitchDisplay &d : displays(tuner.t, sound)) {
        if (!d.sounding) continue;
        if (std::find(c.notes.begin(), c.notes.end(), d.midiNote) == c.notes.end())
            unplayed += std::string(d.name) + " at " + std::to_string(d.time) + "; ";
        if (shown.empty() || shown.back() != d.midiNote) shown.push_back(d.midiNote);
    }
    EXPECT_EQ(unplayed, "");
    // One of them steadily, never flicking between them.
    EXPECT_LE(shown.size(), 1u);
}

const std::vector<int> guitar{40, 45, 50, 55, 59, 64};
const std::vector<double> guitarHz{hzOf(40), hzOf(45), hzOf(50), hzOf(55), hzOf(59), hzOf(64)};

INSTANTIATE_TEST_SUITE_P(
    Engine, Chords,
    testing::Values(ChordCase{"a strum down", guitar, guitarHz, 0.012, false, -1, false},
                    ChordCase{"a strum up", guitar, guitarHz, 0.012, true, -1, false},
                    ChordCase{"a strum down, G3 louder", guitar, guitarHz, 0.012, false, 3, false},
                    ChordCase{"a strum up, D3 louder", guitar, guitarHz, 0.012, true, 2, false},
                    ChordCase{"a strum down, E2 louder", guitar, guitarHz, 0.012, false, 0, false},
                    ChordCase{"six strings at once", guitar, guitarHz, 0.0, false, -1, false},
                    ChordCase{"a tempered fifth D4 A4", {62, 69}, {hzOf(62), hzOf(69)}, 0.0, false, -1, true},
                    ChordCase{"a pure fifth D4 A4", {62, 69}, {hzOf(62), 1.5 * hzOf(62)}, 0.0, false, -1, true},
                    ChordCase{
                        "a pure fifth G3 D4, D4 louder", {55, 62}, {hzOf(55), 1.5 * hzOf(55)}, 0.0, false, 1, true},
                    ChordCase{"a pure fourth A3 D4", {57, 62}, {hzOf(57), 4.0 / 3.0 * hzOf(57)}, 0.0, false, -1, true},
                    ChordCase{"a tempered major third C4 E4", {60, 64}, {hzOf(60), hzOf(64)}, 0.0, false, -1, true}),
    [](const testing::TestParamInfo<ChordCase> &info) {
        std::string name;
        for (const char *at = info.param.sound; *at != '\0'; ++at)
            if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
        return name;
    });

TEST(Engine, RenamesAtOnceAfterAReferenceChange) {
    Tuner tuner(44100);
    const auto note = tone(440, 0.6, 44100, -12);
    const auto half = static_cast<std::ptrdiff_t>(note.size() / 2);
    const auto before = displays(tuner.t, std::vector<float>(note.begin(), note.begin() + half));
    ASSERT_STREQ(before.back().name, "A4");
    ASSERT_EQ(tunepitchTunerSetReference(tuner.t, 415.0), 1);
    for (const TunepitchDisplay &d : displays(tuner.t, std::vector<float>(note.begin() + half, note.end()))) {
        ASSERT_TRUE(d.sounding) << d.time;
        EXPECT_STREQ(d.name, "A#4") << d.time;
        EXPECT_EQ(d.midiNote, 70) << d.time;
        EXPECT_NEAR(d.frequency, 440.0, 0.05) << d.time;
    }
}

// Four strokes of A3, 0.35 s each and 50 ms apart, are four notes; one
// long decaying note is one.
TEST(Engine, CountsEachStrokeOfARepeatedNote) {
    const double rate = 44100;
    std::vector<float> strokes(std::size_t(0.3 * rate), 0.0f);
    for (int k = 0; k < 4; ++k) {
        auto stroke = tone(hzOf(57), 0.35, rate, -9, {1, 2, 3});
        for (std::size_t i = 0; i < stroke.size(); ++i)
            stroke[i] *= static_cast<float>(std::exp(-3.0 * static_cast<double>(i) / rate));
        strokes = strokes + stroke + std::vector<float>(std::size_t(0.05 * rate), 0.0f);
    }
    Tuner tuner(rate);
    const auto shown = displays(tuner.t, strokes + std::vector<float>(std::size_t(0.3 * rate), 0.0f));
    for (const TunepitchDisplay &d : shown) {
        if (d.sounding) {
            EXPECT_STREQ(d.name, "A3") << d.time;
        }
    }
    EXPECT_EQ(shown.back().notes, 4u);
    EXPECT_FALSE(shown.back().sounding);

    Tuner once(rate);
    auto decay = tone(hzOf(57), 2.0, rate, -9, {1, 2, 3});
    for (std::size_t i = 0; i < decay.size(); ++i)
        decay[i] *= static_cast<float>(std::exp(-2.0 * static_cast<double>(i) / rate));
    EXPECT_EQ(displays(once.t, decay).back().notes, 1u);
}

// A legato phrase that fades or drops far under its first note: every
// note is named, those 20 dB and more under the first as well (new notes,
// not a decay's tail): fading 8 dB a note, the same in notes shorter than
// a note's young analyses, and dropping 24 dB at once (forte to pianissimo).
TEST(Engine, NamesEachNoteOfAFadingLegatoPhrase) {
    struct Row {
        int midi;
        const char *name;
    };
    const Row rows[] = {{57, "A3"}, {60, "C4"}, {64, "E4"}, {62, "D4"}, {59, "B3"}, {57, "A3"}};
    struct Phrase {
        double length, stepDb;
        std::size_t notes;
    };
    for (const Phrase p : {Phrase{0.5, 8.0, 6}, Phrase{0.25, 8.0, 6}, Phrase{0.8, 24.0, 3}}) {
        const double rate = 44100;
        std::vector<float> phrase;
        for (std::size_t k = 0; k < p.notes; ++k)
            phrase =
                phrase + tone(hzOf(rows[k].midi), p.length, rate, -6.0 - p.stepDb * static_cast<double>(k), {1, 2, 3});
        Tuner tuner(rate);
        std::vector<int> shown(p.notes, 0);
        for (const TunepitchDisplay &d : displays(tuner.t, phrase)) {
            const auto k = static_cast<std::size_t>(d.time / p.length);
            if (k >= p.notes || d.time < (static_cast<double>(k) + 0.4) * p.length) continue;
            ASSERT_TRUE(d.sounding) << rows[k].name << " at " << d.time << ", notes of " << p.length << " s";
            EXPECT_STREQ(d.name, rows[k].name) << d.time;
            ++shown[k];
        }
        for (std::size_t k = 0; k < p.notes; ++k)
            EXPECT_GT(shown[k], 0) << rows[k].name << ", notes of " << p.length << " s";
    }
}

TEST(Engine, RefusesWhatItCannotServe) {
    const TunepitchNaming none{nullptr, convertApproxFreqToPitchString};
    EXPECT_EQ(tunepitchTunerCreate(TUNEPITCH_TUNER_MIN_RATE - 1.0, &naming), nullptr);
    EXPECT_EQ(tunepitchTunerCreate(TUNEPITCH_TUNER_MAX_RATE + 1.0, &naming), nullptr);
    EXPECT_NE(Tuner(TUNEPITCH_TUNER_MAX_RATE).t, nullptr);
    EXPECT_EQ(tunepitchTunerCreate(NAN, &naming), nullptr);
    EXPECT_EQ(tunepitchTunerCreate(44100.0, nullptr), nullptr);
    EXPECT_EQ(tunepitchTunerCreate(44100.0, &none), nullptr);
    tunepitchTunerDestroy(nullptr);
}

}  // namespace
