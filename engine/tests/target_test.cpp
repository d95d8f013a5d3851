// SPDX-License-Identifier: MIT
// What the display tunes against, on synthetic tones fed to the engine:
// string mode, a chosen target, temperaments, a Scala scale and the
// in-tune mark.  Expected targets are worked out by hand from published
// cents and equal temperament, not by the functions the engine calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "signals.hpp"
#include "tunepitch_tuner.h"
#include "tuning.h"

namespace {

using namespace signals;

constexpr double rate = 44100.0;

std::vector<float> harmonic(double hz, double seconds) { return tone(hz, seconds, rate, -12, {1, 2, 3}); }

// The last display of 0.4 s of a harmonic tone at `hz`.
TunepitchDisplay settled(TunepitchTuner *t, double hz) { return displays(t, harmonic(hz, 0.4)).back(); }

double centsBetween(double hz, double from) { return 1200.0 * std::log2(hz / from); }

// The nearest string, however far: its number as players count and its
// written target, cents against it, while the name stays the nearest.
TEST(EngineTarget, StringModeReadsTheNearestString) {
    struct Row {
        const char *instrument, *tuning;
        int transpose, targetMidi;
        double cents;  // of the tone, against the target
        int string;
        const char *target, *name;
    };
    const Row rows[] = {
        {"guitar", "standard", 0, 64, -80.0, 1, "E4", "D#4"},  // a high E 80 c flat is still string 1
        {"guitar", "standard", 0, 40, 30.0, 6, "E2", "E2"},
        {"guitar", "standard", 0, 50, -240.0, 4, "D3", "C3"},  // between strings: the nearer, however far
        {"guitar", "drop-d", 0, 38, -20.0, 6, "D2", "D2"},
        {"ukulele", "standard", 0, 67, 5.0, 4, "G4", "G4"},     // the re-entrant high G is string 4
        {"guitar", "standard", 2, 59, -10.0, 2, "C#4", "C#4"},  // targets written as the name is
    };
    for (const Row &r : rows) {
        Tuner tuner(rate);
        const TunepitchTuningPreset *preset = tunepitchTuningFind(r.instrument, r.tuning);
        ASSERT_NE(preset, nullptr) << r.instrument << " " << r.tuning;
        ASSERT_EQ(tunepitchTunerSetTuning(tuner.t, &preset->strings), 1);
        ASSERT_EQ(tunepitchTunerSetTranspose(tuner.t, r.transpose), 1);
        const TunepitchDisplay d = settled(tuner.t, hzOf(r.targetMidi, r.cents));
        ASSERT_TRUE(d.sounding) << r.target;
        EXPECT_EQ(d.string, r.string) << r.target;
        EXPECT_STREQ(d.target, r.target);
        EXPECT_STREQ(d.name, r.name) << r.target;
        EXPECT_NEAR(d.cents, r.cents, 0.1) << r.target;
        EXPECT_NEAR(centsBetween(d.targetHz, hzOf(r.targetMidi)), 0.0, 0.01) << r.target;
        EXPECT_EQ(d.degree, -1) << r.target;
    }
}

// Cents against one frequency up to an octave either way, its nearest
// name written as set; beyond the octave no note shows.  It wins over
// string mode, and 0 leaves it.
TEST(EngineTarget, AChosenTargetReadsUpToAnOctaveAway) {
    struct Row {
        double targetHz;
        int transpose, flats, midi;
        double cents;
        const char *target, *name;
    };
    const Row rows[] = {
        {440.0, 0, 0, 70, 100.0, "A4", "A#4"},  // a semitone sharp, not the next note in tune
        {440.0, 0, 0, 68, -100.0, "A4", "G#4"},   {440.0, 0, 0, 80, 1100.0, "A4", "G#5"},
        {hzOf(70), 2, 1, 69, -100.0, "C5", "B4"}, {440.0, 0, 0, 82, 0.0, "", ""},  // 13 semitones: beyond the octave
    };
    const TunepitchTuningPreset *guitar = tunepitchTuningFind("guitar", nullptr);
    for (const Row &r : rows) {
        Tuner tuner(rate);
        ASSERT_EQ(tunepitchTunerSetTuning(tuner.t, &guitar->strings), 1);
        ASSERT_EQ(tunepitchTunerSetTarget(tuner.t, r.targetHz), 1);
        ASSERT_EQ(tunepitchTunerSetTranspose(tuner.t, r.transpose), 1);
        tunepitchTunerSetFlats(tuner.t, r.flats);
        const TunepitchDisplay d = settled(tuner.t, hzOf(r.midi));
        EXPECT_EQ(d.sounding, r.name[0] != '\0') << r.name;
        EXPECT_STREQ(d.name, r.name);
        EXPECT_STREQ(d.target, r.target) << r.name;
        EXPECT_NEAR(d.cents, r.cents, 0.1) << r.name;
        EXPECT_EQ(d.targetHz, d.sounding ? r.targetHz : 0.0) << r.name;
        EXPECT_EQ(d.string, 0) << r.name;
    }
    Tuner tuner(rate);
    ASSERT_EQ(tunepitchTunerSetTarget(tuner.t, 440.0), 1);
    ASSERT_EQ(tunepitchTunerSetTarget(tuner.t, 0.0), 1);
    EXPECT_STREQ(settled(tuner.t, hzOf(70)).target, "A#4");
}

// A tone at its tempered pitch reads 0 c against its tempered target,
// named by the nearest equal-tempered name; A stays at the reference.
// Offsets from equal temperament with A at 0, from the published cents
// above C (meantone's E 386.31 and A 889.74, Werckmeister III's A
// 888.27, just major's 5/4 and 5/3).
TEST(EngineTarget, TemperedTonesReadInTuneAgainstTheirTargets) {
    struct Row {
        TunepitchTemperamentKind kind;
        int key, transpose, midi;  // the sounding note
        double offset;
        const char *name;
    };
    const Row rows[] = {
        {TUNEPITCH_MEANTONE, 0, 0, 64, -13.69 + 10.26, "E4"},  {TUNEPITCH_JUST, 0, 0, 64, 1.96, "E4"},
        {TUNEPITCH_WERCKMEISTER3, 0, 0, 60, 11.73, "C4"},      {TUNEPITCH_JUST, 2, 0, 69, 0.0, "A4"},
        {TUNEPITCH_MEANTONE, 0, 2, 64, -13.69 + 10.26, "F#4"},  // tempered as it sounds, written a tone up
    };
    for (const Row &r : rows) {
        Tuner tuner(rate);
        TunepitchTemperament temperament;
        ASSERT_EQ(tunepitchTemperamentMake(r.kind, r.key, &temperament), 1);
        ASSERT_EQ(tunepitchTunerSetTemperament(tuner.t, &temperament), 1);
        ASSERT_EQ(tunepitchTunerSetTranspose(tuner.t, r.transpose), 1);
        const TunepitchDisplay d = settled(tuner.t, hzOf(r.midi, r.offset));
        ASSERT_TRUE(d.sounding) << r.kind << " " << r.name;
        EXPECT_STREQ(d.name, r.name) << r.kind;
        EXPECT_STREQ(d.target, r.name) << r.kind;
        EXPECT_NEAR(d.cents, 0.0, 0.1) << r.kind << " " << r.name;
        EXPECT_NEAR(centsBetween(d.targetHz, hzOf(r.midi, r.offset)), 0.0, 0.02) << r.kind << " " << r.name;
    }
}

// Equal temperament set, or a temperament set and cleared, leaves every
// display as it is with nothing set.
TEST(EngineTarget, EqualTemperamentChangesNothing) {
    const std::vector<float> sound = harmonic(hzOf(52, 23.0), 0.3) + harmonic(hzOf(77, -31.0), 0.3);
    Tuner plain(rate), equal(rate), cleared(rate);
    TunepitchTemperament temperament;
    ASSERT_EQ(tunepitchTemperamentMake(TUNEPITCH_EQUAL, 0, &temperament), 1);
    ASSERT_EQ(tunepitchTunerSetTemperament(equal.t, &temperament), 1);
    ASSERT_EQ(tunepitchTemperamentMake(TUNEPITCH_VALLOTTI, 0, &temperament), 1);
    ASSERT_EQ(tunepitchTunerSetTemperament(cleared.t, &temperament), 1);
    ASSERT_EQ(tunepitchTunerSetTemperament(cleared.t, nullptr), 1);
    const auto expected = displays(plain.t, sound);
    for (TunepitchTuner *t : {equal.t, cleared.t}) {
        const auto shown = displays(t, sound);
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const TunepitchDisplay &a = shown[i], &b = expected[i];
            ASSERT_EQ(a.sounding, b.sounding) << b.time;
            ASSERT_STREQ(a.name, b.name) << b.time;
            ASSERT_STREQ(a.target, b.target) << b.time;
            ASSERT_EQ(a.midiNote, b.midiNote) << b.time;
            // Bit for bit: the doubles, not within a tolerance.
            ASSERT_EQ(a.cents, b.cents) << b.time;
            ASSERT_EQ(a.targetHz, b.targetHz) << b.time;
            ASSERT_EQ(a.frequency, b.frequency) << b.time;
            ASSERT_EQ(a.inTune, b.inTune) << b.time;
        }
    }
    EXPECT_STREQ(expected.back().target, "F5");
    EXPECT_EQ(expected.back().degree, -1);
    EXPECT_EQ(expected.back().inTune, 0);
}

// A five-note scale of 240 c steps on the default mapping: degree 0 on
// middle C and key 69 (step 9: one period and degree 4) at A4, so degree
// 0 lies 2160 c under 440 Hz; a linear mapping that puts key 69 at 432 Hz
// moves every degree with it.  The scale wins over a temperament.
TEST(EngineTarget, AScalaScaleReadsItsNearestDegree) {
    const std::string text = "! pentatonic\n5 equal steps\n5\n240.0\n480.0\n720.0\n960.0\n2/1\n",
                      at432 = "0\n0\n127\n60\n69\n432.0\n5\n";
    TunepitchScala scale;
    TunepitchKbm kbm;
    ASSERT_EQ(tunepitchScalaParse(text.data(), text.size(), &scale, nullptr), 1);
    ASSERT_EQ(tunepitchKbmParse(at432.data(), at432.size(), &scale, &kbm, nullptr), 1);
    struct Row {
        double stepCents, cents;  // the degree's cents above degree 0, the tone's against it
        int degree;
        const char *target;
        const TunepitchKbm *kbm;
        double key69Hz;
    };
    const Row rows[] = {{1200.0 + 480.0, 3.0, 2, "E4", nullptr, 440.0},
                        {2160.0, -4.0, 4, "A4", nullptr, 440.0},
                        {240.0, 10.0, 1, "D3", nullptr, 440.0},
                        {1200.0 + 480.0, 3.0, 2, "E4", &kbm, 432.0}};
    for (const Row &r : rows) {
        Tuner tuner(rate);
        TunepitchTemperament meantone;
        ASSERT_EQ(tunepitchTemperamentMake(TUNEPITCH_MEANTONE, 0, &meantone), 1);
        ASSERT_EQ(tunepitchTunerSetTemperament(tuner.t, &meantone), 1);
        ASSERT_EQ(tunepitchTunerSetScale(tuner.t, &scale, r.kbm), 1);
        const double target = r.key69Hz * std::pow(2.0, (r.stepCents - 2160.0) / 1200.0);
        const TunepitchDisplay d = settled(tuner.t, target * std::pow(2.0, r.cents / 1200.0));
        ASSERT_TRUE(d.sounding) << r.target;
        EXPECT_EQ(d.degree, r.degree) << r.target;
        EXPECT_STREQ(d.target, r.target);
        EXPECT_NEAR(d.cents, r.cents, 0.1) << r.target;
        EXPECT_NEAR(centsBetween(d.targetHz, target), 0.0, 0.01) << r.target;
    }
}

// The first display of each tone that sounds and that shows the mark.
struct Marks {
    double sounded = -1.0, marked = -1.0;
    int last = 0;
};

Marks marksOf(const std::vector<TunepitchDisplay> &shown, const char *name) {
    Marks m;
    for (const TunepitchDisplay &d : shown) {
        if (std::strcmp(d.name, name) != 0) continue;
        if (m.sounded < 0.0) m.sounded = d.time;
        if (d.inTune && m.marked < 0.0) m.marked = d.time;
        m.last = d.inTune;
    }
    return m;
}

// On once |cents| has stayed within the range for 0.3 s of one note; off
// out of the range and at a new note, until it has held there as long.
// These clean tones read within the range from their first display, so
// the mark shows a few analyses after 0.3 s at most.
TEST(EngineTarget, TheInTuneMarkHoldsForThreeTenthsOfASecond) {
    struct Row {
        double range, cents;
        int marked;
    };
    const Row rows[] = {{TUNEPITCH_TUNER_IN_TUNE_CENTS, 0.5, 1},
                        {TUNEPITCH_TUNER_IN_TUNE_CENTS, -0.8, 1},
                        {TUNEPITCH_TUNER_IN_TUNE_CENTS, 1.5, 0},
                        {2.0, 1.5, 1}};
    for (const Row &r : rows) {
        Tuner tuner(rate);
        ASSERT_EQ(tunepitchTunerSetInTune(tuner.t, r.range), 1);
        // A4, then C5 at once, each `cents` off: the new note starts the hold again.
        const auto shown = displays(tuner.t, harmonic(hzOf(69, r.cents), 0.8) + harmonic(hzOf(72, r.cents), 0.8));
        for (const char *name : {"A4", "C5"}) {
            const Marks m = marksOf(shown, name);
            ASSERT_GE(m.sounded, 0.0) << name;
            EXPECT_EQ(m.last, r.marked) << name << " " << r.cents << " c";
            if (!r.marked) {
                EXPECT_LT(m.marked, 0.0) << name << " " << r.cents << " c";
                continue;
            }
            EXPECT_GE(m.marked, m.sounded + TUNEPITCH_TUNER_IN_TUNE_SECONDS) << name << " " << r.cents << " c";
            EXPECT_LT(m.marked, m.sounded + TUNEPITCH_TUNER_IN_TUNE_SECONDS + 0.02) << name << " " << r.cents << " c";
        }
    }
}

// Each setter refuses what it cannot serve and keeps what it had.
TEST(EngineTarget, SettersRefuseAndKeep) {
    Tuner tuner(rate);
    ASSERT_EQ(tunepitchTunerSetTarget(tuner.t, 440.0), 1);
    for (double hz : {-440.0, 0.5, 20001.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(tunepitchTunerSetTarget(tuner.t, hz), 0) << hz;
    for (double cents : {0.0, -1.0, TUNEPITCH_TUNER_MAX_IN_TUNE_CENTS + 0.01, double(NAN)})
        EXPECT_EQ(tunepitchTunerSetInTune(tuner.t, cents), 0) << cents;
    TunepitchTuning tuning{1, {128}};
    EXPECT_EQ(tunepitchTunerSetTuning(tuner.t, &tuning), 0);
    tuning = {TUNEPITCH_TUNING_MAX_STRINGS + 1, {}};
    EXPECT_EQ(tunepitchTunerSetTuning(tuner.t, &tuning), 0);
    TunepitchTemperament temperament{};
    temperament.cents[3] = 100.5;
    EXPECT_EQ(tunepitchTunerSetTemperament(tuner.t, &temperament), 0);
    temperament.cents[3] = NAN;
    EXPECT_EQ(tunepitchTunerSetTemperament(tuner.t, &temperament), 0);
    TunepitchScala scale{};
    EXPECT_EQ(tunepitchTunerSetScale(tuner.t, &scale, nullptr), 0);  // no degrees
    const TunepitchDisplay d = settled(tuner.t, hzOf(70, 0.5));
    EXPECT_STREQ(d.target, "A4");
    EXPECT_NEAR(d.cents, 100.5, 0.1);
    EXPECT_EQ(d.inTune, 0);
}

}  // namespace
