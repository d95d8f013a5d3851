// SPDX-License-Identifier: MIT
// Instruments, tunings, targets, temperaments and Scala files
// (engine/tuning.h) against what players and tables publish, written out
// here by hand: string notes as names (read by the library), temperaments
// as cents above C, Scala files as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tunepitch.h"
#include "tuning.h"

namespace {

// Positive when `hz` is sharp of `target`: 880 against 440 gives 1200, 220 against 440 gives
// -1200. Both must be above zero for the result to be finite.
double centsBetween(double hz, double target) { return 1200.0 * std::log2(hz / target); }

// MIDI numbers of names as the library reads them ("F#3"; octaves 0 to 9).
std::vector<int> midiOf(const std::string &names) {
    // Splits on white space, so the names in the tables below need only a space between them. The
    // order is kept, which makes the result comparable with notesOf.
    std::istringstream in(names);
    std::vector<int> out;
    for (std::string name; in >> name;) out.push_back(convertPitchStringToMidiNote(name.data()));
    return out;
}

// Copies only the first `count` entries. A comparison therefore checks the number of strings as
// well as their notes, and whatever lies in the unused slots of the array cannot affect it.
std::vector<int> notesOf(const TunepitchTuning &t) { return {t.notes, t.notes + t.count}; }

// One expected entry of the library's table. The rows must stand in the library's own order,
// because the test pairs them by index.
struct PresetRow {
    const char *instrument, *tuning, *strings;  // thickest first, as players write them
};

// clang-format off
const PresetRow presetRows[] = {
    {"guitar", "standard", "E2 A2 D3 G3 B3 E4"},
    {"guitar", "drop-d", "D2 A2 D3 G3 B3 E4"},
    {"guitar", "dadgad", "D2 A2 D3 G3 A3 D4"},
    {"guitar", "open-g", "D2 G2 D3 G3 B3 D4"},
    {"guitar", "open-d", "D2 A2 D3 F#3 A3 D4"},
    {"guitar", "open-e", "E2 B2 E3 G#3 B3 E4"},
    {"guitar", "half-step-down", "Eb2 Ab2 Db3 Gb3 Bb3 Eb4"},
    {"guitar", "whole-step-down", "D2 G2 C3 F3 A3 D4"},
    {"guitar", "drop-c", "C2 G2 C3 F3 A3 D4"},
    {"guitar", "seven-string", "B1 E2 A2 D3 G3 B3 E4"},
    {"bass", "standard", "E1 A1 D2 G2"},
    {"bass", "five-string", "B0 E1 A1 D2 G2"},
    {"bass", "drop-d", "D1 A1 D2 G2"},
    {"ukulele", "standard", "G4 C4 E4 A4"},       // re-entrant: the high G is string 4
    {"ukulele", "baritone", "D3 G3 B3 E4"},
    {"violin", "standard", "G3 D4 A4 E5"},
    {"viola", "standard", "C3 G3 D4 A4"},
    {"cello", "standard", "C2 G2 D3 A3"},
    {"double-bass", "orchestral", "E1 A1 D2 G2"},
    {"double-bass", "solo", "F#1 B1 E2 A2"},
    {"mandolin", "standard", "G3 D4 A4 E5"},
    {"banjo", "open-g", "G4 D3 G3 B3 D4"},        // the short drone string first
};
// clang-format on

// Every tuning of the table, once, with its strings and their equal
// targets at 440 Hz (the library's frequencies lie within 0.001 c of them).
TEST(Tuning, TableHoldsEachInstrumentsStringsAndTargets) {
    // An ASSERT, since the loop below walks both tables with one index and is pointless if their
    // lengths differ.
    ASSERT_EQ(tunepitchTuningPresetCount(), std::size(presetRows));
    for (std::size_t i = 0; i < std::size(presetRows); ++i) {
        const PresetRow &row = presetRows[i];
        const TunepitchTuningPreset *p = tunepitchTuningPreset(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->instrument, row.instrument);
        EXPECT_STREQ(p->tuning, row.tuning);
        // Compares pointers, not contents: the search must return the table's own entry. As the
        // search is by name, this also shows that an earlier entry does not hide this one under
        // the same pair of names.
        EXPECT_EQ(tunepitchTuningFind(row.instrument, row.tuning), p) << row.instrument << " " << row.tuning;
        EXPECT_EQ(notesOf(p->strings), midiOf(row.strings)) << row.instrument << " " << row.tuning;
        std::istringstream names(row.strings);
        int index = 0;
        // `index` moves in step with the names, so each written name is checked against the string
        // in the same place.
        for (std::string name; names >> name; ++index) {
            // A null temperament stands for equal temperament. The allowance of 0.002 c is twice
            // the error that the name-to-frequency function is said to have.
            const double hz = tunepitchTemperamentHz(nullptr, 440.0, p->strings.notes[index]);
            EXPECT_NEAR(centsBetween(hz, convertPitchStringToFreq(name.data())), 0.0, 0.002) << name;
        }
    }
    // The first index past the end gives null, so a caller can walk the table without asking for
    // the count.
    EXPECT_EQ(tunepitchTuningPreset(std::size(presetRows)), nullptr);
}

TEST(Tuning, FindsAnInstrumentsFirstTuningAndNothingUnknown) {
    // A null tuning name asks for the instrument's default, which is whichever of its entries
    // comes first in the table. Moving "solo" before "orchestral" would change what double-bass
    // players get.
    EXPECT_STREQ(tunepitchTuningFind("guitar", nullptr)->tuning, "standard");
    EXPECT_STREQ(tunepitchTuningFind("double-bass", nullptr)->tuning, "orchestral");
    EXPECT_STREQ(tunepitchTuningFind("banjo", nullptr)->tuning, "open-g");
    EXPECT_EQ(tunepitchTuningFind("guitar", "open-c"), nullptr);
    // Names match by exact case, so "Guitar" is as unknown as "lute".
    EXPECT_EQ(tunepitchTuningFind("Guitar", nullptr), nullptr);
    EXPECT_EQ(tunepitchTuningFind("lute", nullptr), nullptr);
    EXPECT_EQ(tunepitchTuningFind(nullptr, "standard"), nullptr);
}

// A sounding frequency and the reading expected for it. Strings are numbered as players do, from
// the last one in the list: of the guitar's six, E4 at index 5 is string 1 and E2 at index 0 is
// string 6. The number follows the position and not the pitch, which is why the ukulele's high G
// is string 4.
struct NearestRow {
    const char *instrument, *tuning;
    double a4;
    int kind, key;     // the temperament
    double hz;         // sounding
    int string, note;  // expected
    double targetHz, cents;
};

// MIDI note `midi` in equal temperament at `a4`, moved by `cents`.
double at(double a4, int midi, double cents = 0.0) { return a4 * std::pow(2.0, (midi - 69 + cents / 100.0) / 12.0); }

// clang-format off
const NearestRow nearestRows[] = {
    {"guitar", "standard", 440, TUNEPITCH_EQUAL, 0, at(440, 64, -80), 1, 64, at(440, 64), -80},  // high E 80 c flat: still string 1
    {"guitar", "standard", 440, TUNEPITCH_EQUAL, 0, at(440, 40, 30), 6, 40, at(440, 40), 30},
    {"guitar", "standard", 440, TUNEPITCH_EQUAL, 0, at(440, 57), 2, 59, at(440, 59), -200},      // A3, halfway from G3 to B3: the lower number
    {"guitar", "standard", 440, TUNEPITCH_EQUAL, 0, at(440, 59, 240), 2, 59, at(440, 59), 240},  // nearer B3 than E4, however far
    {"guitar", "standard", 440, TUNEPITCH_EQUAL, 0, 10.0, 6, 40, at(440, 40), centsBetween(10.0, at(440, 40))},
    {"guitar", "drop-d", 442, TUNEPITCH_EQUAL, 0, at(442, 38, -12), 6, 38, at(442, 38), -12},
    {"ukulele", "standard", 440, TUNEPITCH_EQUAL, 0, at(440, 67, -10), 4, 67, at(440, 67), -10},  // re-entrant G, string 4
    {"ukulele", "standard", 440, TUNEPITCH_EQUAL, 0, at(440, 60, 5), 3, 60, at(440, 60), 5},
    {"banjo", "open-g", 440, TUNEPITCH_EQUAL, 0, at(440, 67, 3), 5, 67, at(440, 67), 3},           // the drone
    {"banjo", "open-g", 440, TUNEPITCH_EQUAL, 0, at(440, 62), 1, 62, at(440, 62), 0},
    {"bass", "five-string", 440, TUNEPITCH_EQUAL, 0, at(440, 23, -20), 5, 23, at(440, 23), -20},
    // Quarter-comma meantone in C at 442: G lies 193.157 c under A.
    {"guitar", "standard", 442, TUNEPITCH_MEANTONE, 0, 221.0 * std::pow(2.0, (-193.157 + 4) / 1200), 3, 55,
     221.0 * std::pow(2.0, -193.157 / 1200), 4},
};
// clang-format on

TEST(Tuning, NearestStringReadsCentsAgainstItsTarget) {
    for (const NearestRow &row : nearestRows) {
        const TunepitchTuningPreset *p = tunepitchTuningFind(row.instrument, row.tuning);
        ASSERT_NE(p, nullptr);
        TunepitchTemperament t;
        // The key matters only to the unequal rows. The meantone row expects G at 193.157 c under
        // A where equal temperament has 200, so a reading that ignored the temperament would be
        // off by nearly 7 c.
        ASSERT_TRUE(tunepitchTemperamentMake(row.kind, row.key, &t));
        TunepitchStringReading r{};
        ASSERT_TRUE(tunepitchTuningNearest(&p->strings, &t, row.a4, row.hz, &r)) << row.hz;
        EXPECT_EQ(r.string, row.string) << row.instrument << " " << row.hz;
        EXPECT_EQ(r.note, row.note) << row.hz;
        // Targets are compared as an interval, so one tolerance in cents serves a low bass string
        // and a high guitar string alike.
        EXPECT_NEAR(centsBetween(r.targetHz, row.targetHz), 0.0, 0.001) << row.hz;
        // `cents` is signed, sounding minus target: at(440, 64, -80) must read -80 against string
        // 1. It is not limited to a semitone, as the row at 240 c shows.
        EXPECT_NEAR(r.cents, row.cents, 0.001) << row.hz;
    }
}

TEST(Tuning, NearestStringRefusesWhatHasNoReading) {
    const TunepitchTuning guitar = tunepitchTuningFind("guitar", nullptr)->strings;
    // Recognisable values, so that the check after the refusals can tell whether any of them wrote
    // to the reading.
    TunepitchStringReading r{99, 99, 99.0, 99.0};
    // The first tuning has no strings to be near to. The second has one, but its note 128 is just
    // above the highest MIDI note, 127, and so has no frequency.
    const TunepitchTuning empty{}, outside{1, {128}};
    // Zero, negative, NaN and infinite frequencies have no usable logarithm, so they must be
    // refused before any distance is computed. NaN in particular compares false with everything
    // and would slip through a simple test for "too low".
    EXPECT_FALSE(tunepitchTuningNearest(&guitar, nullptr, 440.0, 0.0, &r));
    EXPECT_FALSE(tunepitchTuningNearest(&guitar, nullptr, 440.0, -82.0, &r));
    EXPECT_FALSE(tunepitchTuningNearest(&guitar, nullptr, 440.0, NAN, &r));
    EXPECT_FALSE(tunepitchTuningNearest(&guitar, nullptr, 440.0, INFINITY, &r));
    // The reference pitch is held to the same rule as the sounding one: at an A4 of 0 Hz no string
    // would have a target.
    EXPECT_FALSE(tunepitchTuningNearest(&guitar, nullptr, 0.0, 82.0, &r));
    EXPECT_FALSE(tunepitchTuningNearest(&empty, nullptr, 440.0, 82.0, &r));
    EXPECT_FALSE(tunepitchTuningNearest(&outside, nullptr, 440.0, 82.0, &r));
    EXPECT_EQ(r.string, 99);
}

TEST(Tuning, CapoRaisesEveryStringWithinItsRange) {
    // A copy, because the capo changes the tuning in place and the preset has to stay as it is for
    // other callers.
    TunepitchTuning t = tunepitchTuningFind("guitar", nullptr)->strings;
    // Each string goes up by the same number of semitones: E2 is 40 and becomes 42, F#2.
    ASSERT_TRUE(tunepitchTuningCapo(&t, 2));
    EXPECT_EQ(notesOf(t), midiOf("F#2 B2 E3 A3 C#4 F#4"));
    TunepitchTuningPreset const *banjo = tunepitchTuningFind("banjo", nullptr);
    t = banjo->strings;
    // Twelve is the highest fret accepted.
    ASSERT_TRUE(tunepitchTuningCapo(&t, 12));
    EXPECT_EQ(notesOf(t), midiOf("G5 D4 G4 B4 D5"));
    const TunepitchTuning before = t;
    // The banjo's highest string is 79 by now, and 79 + 13 = 92 is still a MIDI note. This refusal
    // therefore comes from the limit on the capo, not from the range of notes.
    EXPECT_FALSE(tunepitchTuningCapo(&t, 13));
    EXPECT_FALSE(tunepitchTuningCapo(&t, -1));
    // The low string could move by 8, to 68, but the high one could not, as 120 + 8 = 128. The
    // call must check every string before it changes one, or a refusal would leave the tuning half
    // moved.
    TunepitchTuning top{2, {60, 120}};
    EXPECT_FALSE(tunepitchTuningCapo(&top, 8));  // 128 leaves MIDI
    EXPECT_EQ(notesOf(t), notesOf(before));
    EXPECT_EQ(notesOf(top), (std::vector<int>{60, 120}));
    // One semitone less puts the high string exactly on 127, which is still allowed.
    ASSERT_TRUE(tunepitchTuningCapo(&top, 7));
    EXPECT_EQ(notesOf(top), (std::vector<int>{67, 127}));
}

// A text as a user might type it, with either the notes it gives or the byte offset of the word at
// fault. "E2 H2" fails at 3, where H2 starts. Thirteen notes fail at 36, the start of the
// thirteenth, after twelve of three bytes each. Text with nothing but blanks fails at its end. A
// word is judged as a whole, so "E2A2" fails at 0 and not at its second note.
struct WrittenRow {
    const char *text;
    std::vector<int> notes;  // empty: refused
    std::size_t errorAt;
};

// clang-format off
const WrittenRow writtenRows[] = {
    {"C2 G2 C3 G3 C4 E4", {36, 43, 48, 55, 60, 64}, 0},
    {"  d2,a2, d3\tg3 a3 d4 ", {38, 45, 50, 55, 57, 62}, 0},
    {"C-1 G9", {0, 127}, 0},                                  // the ends of MIDI
    {"Cb4 B#3 bb3", {59, 60, 58}, 0},
    {"C2 C2 C2 C2 C2 C2 C2 C2 C2 C2 C2 C2", std::vector<int>(12, 36), 0},  // twelve strings
    {"C2 C2 C2 C2 C2 C2 C2 C2 C2 C2 C2 C2 C2", {}, 36},       // thirteen
    {"", {}, 0},
    {"   ", {}, 3},
    {"E2 H2", {}, 3},
    {"E2 A2x", {}, 3},
    {"E2A2", {}, 0},
    {"E2 G#9", {}, 3},                                        // MIDI 128
    {"E2 Cb-1", {}, 3},                                       // MIDI -1
    {"E2 C-2", {}, 3},
    {"E2 E", {}, 3},
    {"E2 E#", {}, 3},
    {"E2 E##2", {}, 3},
    {"E2 E0004", {}, 3},
};
// clang-format on

TEST(Tuning, WrittenNotesParseOrSayWhere) {
    for (const WrittenRow &row : writtenRows) {
        // The tuning and the offset start with values that no row expects, so a result left
        // unwritten shows up.
        TunepitchTuning t{1, {99}};
        std::size_t errorAt = 999;
        const int ok = tunepitchTuningParse(row.text, &t, &errorAt);
        // Compares an int with a bool, so success has to be exactly 1 and not merely nonzero.
        EXPECT_EQ(ok, !row.notes.empty()) << '"' << row.text << '"';
        if (ok) {
            EXPECT_EQ(notesOf(t), row.notes) << row.text;
        } else {
            EXPECT_EQ(errorAt, row.errorAt) << '"' << row.text << '"';
            // A refused text leaves the caller's tuning as it was, even when the words before the
            // bad one were good notes.
            EXPECT_EQ(notesOf(t), std::vector<int>{99}) << row.text;
        }
    }
    TunepitchTuning t{};
    // Both the text and the place for the offset may be null. The second call takes the path that
    // would report an offset, with nowhere to put it.
    EXPECT_FALSE(tunepitchTuningParse(nullptr, &t, nullptr));
    EXPECT_FALSE(tunepitchTuningParse("X", &t, nullptr));
}

TEST(Tuning, NoteAndKeyNames) {
    int midi = -5;
    // The result is the number of bytes read, so a caller can go on from there: "A4 rest" gives 2
    // and leaves the space and the word. Zero means that no note was read.
    EXPECT_EQ(tunepitchNoteParse("A4 rest", &midi), 2u);
    EXPECT_EQ(midi, 69);
    EXPECT_EQ(tunepitchNoteParse("Bb10", &midi), 0u);  // 130
    // Lower case is accepted, and the octave may be negative: C-1 is MIDI 0, so c#-1 is 1 and
    // takes four bytes.
    EXPECT_EQ(tunepitchNoteParse("c#-1", &midi), 4u);
    EXPECT_EQ(midi, 1);
    // clang-format off
    const std::pair<const char *, int> keys[] = {
        {"C", 0}, {"f#", 6}, {"Bb", 10}, {"Cb", 11}, {"B#", 0}, {"e", 4},
        {"H", -1}, {"C4", -1}, {"", -1}, {"C#b", -1}, {"b", 11}, {"bb", 10},
    };
    // clang-format on
    for (const auto &[text, pc] : keys) EXPECT_EQ(tunepitchKeyParse(text), pc) << '"' << text << '"';
    // Null gives the same -1 as an unknown name. The rows above also fix two finer rules: the
    // first letter is the note and a later b is a flat, so "b" is 11 and "bb" is 10, and
    // accidentals wrap round the octave, so "Cb" is 11 and "B#" is 0.
    EXPECT_EQ(tunepitchKeyParse(nullptr), -1);
}

// One temperament as books print it. The library keeps deviations from equal temperament with A at
// zero instead, so the test converts these figures before comparing.
struct PublishedRow {
    int kind;
    const char *name;
    double aboveC[12];  // cents above C, in C, as tables print them
};

// clang-format off
const PublishedRow published[] = {
    {TUNEPITCH_EQUAL, "equal", {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100}},
    {TUNEPITCH_JUST, "just", {0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359, 1017.596, 1088.269}},
    {TUNEPITCH_PYTHAGOREAN, "pythagorean", {0, 113.685, 203.910, 294.135, 407.820, 498.045, 611.730, 701.955, 815.640, 905.865, 996.090, 1109.775}},
    {TUNEPITCH_MEANTONE, "meantone", {0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471, 696.578, 772.627, 889.735, 1006.843, 1082.892}},
    {TUNEPITCH_WERCKMEISTER3, "werckmeister3", {0, 90.225, 192.180, 294.135, 390.225, 498.045, 588.270, 696.090, 792.180, 888.270, 996.090, 1092.180}},
    {TUNEPITCH_KIRNBERGER3, "kirnberger3", {0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.180, 889.735, 996.090, 1088.269}},
    {TUNEPITCH_VALLOTTI, "vallotti", {0, 94.135, 196.090, 298.045, 392.180, 501.955, 592.180, 698.045, 796.090, 894.135, 1000.000, 1090.225}},
    {TUNEPITCH_YOUNG, "young", {0, 90.225, 196.090, 294.135, 392.180, 498.045, 588.270, 698.045, 792.180, 894.135, 996.090, 1090.225}},
};
// clang-format on

// Each temperament's twelve offsets, in every key: the published table
// moved to the key, with A on the reference.  Three decimals each side.
TEST(Temperament, OffsetsAreThePublishedCentsWithAOnTheReference) {
    // Fails as soon as a temperament is added to the library without a row here, which would
    // otherwise go untested.
    ASSERT_EQ(std::size(published), static_cast<std::size_t>(TUNEPITCH_TEMPERAMENT_COUNT));
    for (const PublishedRow &row : published) {
        EXPECT_STREQ(tunepitchTemperamentName(row.kind), row.name);
        EXPECT_EQ(tunepitchTemperamentFind(row.name), row.kind);
        double fromEqual[12];
        // Turns a position above C into a deviation from equal temperament: meantone G is 696.578
        // - 700 = -3.422 and A is 889.735 - 900 = -10.265.
        for (int pc = 0; pc < 12; ++pc) fromEqual[pc] = row.aboveC[pc] - 100.0 * pc;
        for (int key = 0; key < 12; ++key) {
            TunepitchTemperament t;
            ASSERT_TRUE(tunepitchTemperamentMake(row.kind, key, &t));
            // A is pitch class 9, so it lies (9 - key) semitones above the keynote; adding 12
            // keeps the index from going negative for keys 10 and 11. Taking this deviation from
            // each note puts A on zero. For meantone in C, G becomes -3.422 + 10.265 = 6.843,
            // which is the 193.157 c under A used in the nearest-string table.
            const double a = fromEqual[(9 - key + 12) % 12];
            // Two printed figures go into each expected value, each rounded by up to 0.0005 c.
            // They can be out by 0.001 c together, and the tolerance sits just above that.
            for (int pc = 0; pc < 12; ++pc)
                EXPECT_NEAR(t.cents[pc], fromEqual[(pc - key + 12) % 12] - a, 0.0011)
                    << row.name << " in " << key << ", pitch class " << pc;
        }
    }
    // Null just past the last kind and just before the first lets a caller list the names until
    // they run out.
    EXPECT_EQ(tunepitchTemperamentName(TUNEPITCH_TEMPERAMENT_COUNT), nullptr);
    EXPECT_EQ(tunepitchTemperamentName(-1), nullptr);
    EXPECT_EQ(tunepitchTemperamentFind("Vallotti"), -1);
    EXPECT_EQ(tunepitchTemperamentFind(nullptr), -1);
    // Values to recognise afterwards: the three refused calls must leave the temperament alone.
    // Key 12 is refused and not wrapped to 0, and a bad key is refused even for equal temperament,
    // whose offsets do not depend on it.
    TunepitchTemperament t{{1, 2}};
    EXPECT_FALSE(tunepitchTemperamentMake(TUNEPITCH_TEMPERAMENT_COUNT, 0, &t));
    EXPECT_FALSE(tunepitchTemperamentMake(TUNEPITCH_JUST, 12, &t));
    EXPECT_FALSE(tunepitchTemperamentMake(TUNEPITCH_EQUAL, -1, &t));
    EXPECT_EQ(t.cents[1], 2.0);
}

// The frequencies: A4 on the reference in every temperament and key, and
// just D major's pure intervals.
TEST(Temperament, FrequenciesKeepA4AndTheKeysRatios) {
    for (int kind = 0; kind < TUNEPITCH_TEMPERAMENT_COUNT; ++kind)
        for (int key = 0; key < 12; ++key) {
            TunepitchTemperament t;
            ASSERT_TRUE(tunepitchTemperamentMake(kind, key, &t));
            // Exact equality, not a tolerance: the reference note must come back as the very
            // number given. That needs an offset of exactly zero at A, with no rounding left from
            // moving the temperament to its key.
            EXPECT_EQ(tunepitchTemperamentHz(&t, 442.0, 69), 442.0) << kind << " " << key;
            EXPECT_EQ(tunepitchTemperamentHz(&t, 442.0, 57), 221.0) << kind << " " << key;
        }
    // Key 2 is D. A rounding of 0.0005 c would move a ratio by about 3e-7, so the tolerance of
    // 1e-12 can be met only if the library's offsets are far finer than the three decimals of
    // printed tables.
    TunepitchTemperament d;
    ASSERT_TRUE(tunepitchTemperamentMake(TUNEPITCH_JUST, 2, &d));
    const double d4 = tunepitchTemperamentHz(&d, 440.0, 62);
    EXPECT_NEAR(tunepitchTemperamentHz(&d, 440.0, 66) / d4, 5.0 / 4.0, 1e-12);   // F#
    EXPECT_NEAR(tunepitchTemperamentHz(&d, 440.0, 69) / d4, 3.0 / 2.0, 1e-12);   // A
    EXPECT_NEAR(tunepitchTemperamentHz(&d, 440.0, 73) / d4, 15.0 / 8.0, 1e-12);  // C#
    EXPECT_NEAR(tunepitchTemperamentHz(nullptr, 440.0, 60), 261.6255653005986, 1e-9);
    // Zero stands for "no such frequency", both for notes outside 0 to 127 and for a reference
    // that is not a positive number. Callers have to test for it before they take a logarithm.
    EXPECT_EQ(tunepitchTemperamentHz(nullptr, 440.0, 128), 0.0);
    EXPECT_EQ(tunepitchTemperamentHz(nullptr, 440.0, -1), 0.0);
    EXPECT_EQ(tunepitchTemperamentHz(nullptr, NAN, 60), 0.0);
    EXPECT_EQ(tunepitchTemperamentHz(nullptr, -440.0, 60), 0.0);
}

TEST(Target, CentsAgainstANoteOrFrequencyUpToAnOctave) {
    // `ok` is the expected return value. For refused rows `cents` is a filler, which the loop does
    // not use.
    struct Row {
        double target, hz;
        int ok;
        double cents;
    };
    // clang-format off
    const Row rows[] = {
        {440, 440, 1, 0},
        {440, at(440, 70), 1, 100},         // a semitone off reads as such
        {440, 880, 1, 1200},                // an octave: the edge, kept
        {440, 220, 1, -1200},
        {440, 880.01, 0, 0},
        {440, 219.99, 0, 0},
        {0, 440, 0, 0}, {440, 0, 0, 0}, {440, -440, 0, 0}, {NAN, 440, 0, 0}, {440, INFINITY, 0, 0},
    };
    // clang-format on
    for (const Row &row : rows) {
        double cents = 12345.0;
        EXPECT_EQ(tunepitchTargetCents(row.target, row.hz, &cents), row.ok) << row.target << " " << row.hz;
        // One check covers both outcomes: an accepted row gives its cents, and a refused one
        // leaves 12345 in place. The octave itself is accepted in both directions, and a hundredth
        // of a hertz beyond it is refused.
        EXPECT_NEAR(cents, row.ok ? row.cents : 12345.0, 1e-9) << row.target << " " << row.hz;
    }
}

struct ScalaRow {
    const char *text;
    int line;  // 0: read
    TunepitchScalaProblem problem;
};

// clang-format off
const ScalaRow scalaRows[] = {
    {"", 1, TUNEPITCH_SCALA_MISSING_COUNT},
    {"! only a comment\n", 2, TUNEPITCH_SCALA_MISSING_COUNT},
    {"description\n", 2, TUNEPITCH_SCALA_MISSING_COUNT},
    {"d\n! c\ntwelve\n", 3, TUNEPITCH_SCALA_BAD_COUNT},
    {"d\n0\n", 2, TUNEPITCH_SCALA_BAD_COUNT},
    {"d\n-2\n", 2, TUNEPITCH_SCALA_BAD_COUNT},
    {"d\n129\n", 2, TUNEPITCH_SCALA_TOO_MANY},
    {"d\n99999999999999999999\n", 2, TUNEPITCH_SCALA_TOO_MANY},
    {"d\n2\n3/0\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n0/2\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n-3/2\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n3/2x\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n1.2.3\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n3/\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n.\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n\n2/1\n", 3, TUNEPITCH_SCALA_BAD_PITCH},       // a note line left blank
    {"! a\n! b\nd\n2\nfifth\n2/1\n", 5, TUNEPITCH_SCALA_BAD_PITCH},
    {"d\n2\n3/2\n", 4, TUNEPITCH_SCALA_MISSING_NOTES},
    {"d\n1\n2/1\n3/1\n", 4, TUNEPITCH_SCALA_EXTRA_LINE},
    {"d\n1\n1/1\n", 3, TUNEPITCH_SCALA_BAD_PERIOD},
    {"d\n2\n100.0\n-0.5\n", 4, TUNEPITCH_SCALA_BAD_PERIOD},
    {"d\n1\n2/1\n\n  \n! end\n", 0, TUNEPITCH_SCALA_OK},   // blank lines and comments after
};
// clang-format on

TEST(Scala, BadFilesSayTheLineAndWhatIsWrong) {
    for (const ScalaRow &row : scalaRows) {
        TunepitchScala s;
        // Starts with a line that no row expects, so a reader that succeeds must still write 0 to
        // the error.
        TunepitchScalaError e{-1, TUNEPITCH_SCALA_OK};
        EXPECT_EQ(tunepitchScalaParse(row.text, std::strlen(row.text), &s, &e), row.line == 0) << row.text;
        EXPECT_EQ(e.line, row.line) << row.text;
        EXPECT_EQ(e.problem, row.problem) << row.text << ": " << tunepitchScalaProblemText(e.problem);
    }
    TunepitchScala s;
    // Null text is refused, and the place for the error may be null as well.
    EXPECT_FALSE(tunepitchScalaParse(nullptr, 0, &s, nullptr));
    EXPECT_STREQ(tunepitchScalaProblemText(TUNEPITCH_SCALA_MISSING_COUNT), "missing count of notes");
    // A value outside the enumeration gives an empty text, not null, so it can be printed without
    // a check.
    EXPECT_STREQ(tunepitchScalaProblemText(static_cast<TunepitchScalaProblem>(99)), "");
}

TEST(Scala, ReadsRatiosCentsAndDescriptions) {
    // CR LF, comments, labels after the value, a whole number, an
    // empty description.
    const std::string major =
        "! just.scl\r\nJust major\r\n 7\r\n!\r\n9/8\r\n5/4 major third\r\n4/3\r\n3/2\r\n"
        "5/3\r\n15/8\r\n2\r\n";
    TunepitchScala s;
    TunepitchScalaError e;
    ASSERT_TRUE(tunepitchScalaParse(major.data(), major.size(), &s, &e)) << e.line;
    // Carriage returns are dropped with the line ends; otherwise the description would end in one.
    EXPECT_STREQ(s.description, "Just major");
    // The file leaves out the first note, 1/1, so cents[0] is 0 and cents[count] is the period.
    // Seven notes therefore need the eight values below. The last line, a plain 2, has no decimal
    // point and so is the ratio 2/1, 1200 c, and not 2 cents.
    ASSERT_EQ(s.count, 7);
    // clang-format off
    const double cents[] = {0, 203.910, 386.314, 498.045, 701.955, 884.359, 1088.269, 1200};
    // clang-format on
    for (int d = 0; d <= 7; ++d) EXPECT_NEAR(s.cents[d], cents[d], 0.0005) << d;

    // The blank first line is the description, so it cannot be skipped as blank lines at the end
    // are. A decimal point is what makes a value cents, even with nothing after it as in "1200.",
    // and only cents may be negative.
    const std::string odd = "\n 3\n-5.0\n+350.5 a label\n 1200.\n";  // degrees need not rise
    ASSERT_TRUE(tunepitchScalaParse(odd.data(), odd.size(), &s, &e)) << e.line;
    EXPECT_STREQ(s.description, "");
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.cents[1], -5.0);
    EXPECT_EQ(s.cents[2], 350.5);
    EXPECT_EQ(s.cents[3], 1200.0);

    // The largest scale, its description cut to fit, and a length that
    // stops short of the buffer's NUL.
    std::string big = std::string(200, 'x') + "\n128\n";
    // Steps of 9.375 c, so the 128th value is the octave. The array must hold 129 values, counting
    // the 0 at its start.
    for (int d = 1; d <= 128; ++d) big += std::to_string(d * 1200.0 / 128) + "\n";
    ASSERT_TRUE(tunepitchScalaParse(big.data(), big.size(), &s, &e)) << e.line;
    // A long description is shortened and not refused, and the last byte of its array is kept for
    // the NUL.
    EXPECT_EQ(std::strlen(s.description), TUNEPITCH_SCALA_DESCRIPTION_SIZE - 1u);
    EXPECT_EQ(s.count, 128);
    EXPECT_NEAR(s.cents[128], 1200.0, 1e-6);
    // The final x makes the last pitch bad, but only if it is read. With a length one shorter the
    // file is good, which shows that the reader stops at the length given and not at the NUL.
    const std::string cut = "d\n2\n3/2\n2/1x";
    ASSERT_TRUE(tunepitchScalaParse(cut.data(), cut.size() - 1, &s, &e));
    EXPECT_EQ(s.cents[2], 1200.0);
    EXPECT_FALSE(tunepitchScalaParse(cut.data(), cut.size(), &s, &e));
    EXPECT_EQ(e.problem, TUNEPITCH_SCALA_BAD_PITCH);
    // Eight bytes end just after "3/2" and its newline, so the second of the two notes is missing.
    EXPECT_FALSE(tunepitchScalaParse(cut.data(), 8, &s, &e));
    EXPECT_EQ(e.problem, TUNEPITCH_SCALA_MISSING_NOTES);
}

// A twelve-note file in the form microtonal tools exchange serves as a
// temperament, matching the one derived here.
TEST(Scala, TwelveNotesMakeATemperament) {
    const std::string werckmeister =
        "Werckmeister III\n12\n!\n90.225\n192.180\n294.135\n390.225\n498.045\n588.270\n696.090\n792.180\n888.270\n"
        "996.090\n1092.180\n2/1\n";
    TunepitchScala s;
    ASSERT_TRUE(tunepitchScalaParse(werckmeister.data(), werckmeister.size(), &s, nullptr));
    TunepitchTemperament fromFile, derived;
    // A scale has no key of its own, so its 1/1 is taken as C. The offsets are then moved to put A
    // on zero: degree 9 is 888.270 - 900 = -11.730, so C becomes +11.730.
    ASSERT_TRUE(tunepitchScalaTemperament(&s, &fromFile));
    ASSERT_TRUE(tunepitchTemperamentMake(TUNEPITCH_WERCKMEISTER3, 0, &derived));
    for (int pc = 0; pc < 12; ++pc) EXPECT_NEAR(fromFile.cents[pc], derived.cents[pc], 0.001) << pc;
    EXPECT_EQ(fromFile.cents[9], 0.0);

    // Two scales that cannot serve: one has seven notes, and the other has twelve but repeats at
    // 12 * 101 = 1212 c, while a temperament repeats at the octave.
    const std::string seven = "d\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n", stretched = "d\n12\n" + [] {
        std::string notes;
        for (int d = 1; d <= 12; ++d) notes += std::to_string(d * 101.0) + "\n";
        return notes;
    }();
    // The first offset is 7.0, which must survive both refusals.
    TunepitchTemperament untouched{{7.0}};
    ASSERT_TRUE(tunepitchScalaParse(seven.data(), seven.size(), &s, nullptr));
    EXPECT_FALSE(tunepitchScalaTemperament(&s, &untouched));
    ASSERT_TRUE(tunepitchScalaParse(stretched.data(), stretched.size(), &s, nullptr));
    EXPECT_FALSE(tunepitchScalaTemperament(&s, &untouched));
    EXPECT_EQ(untouched.cents[0], 7.0);
}

// Reads a scale that a test relies on. A failure is noted with EXPECT, since GoogleTest's ASSERT
// macros work only in functions returning void, and the zeroed scale means that the caller still
// gets defined contents.
TunepitchScala parsed(const std::string &text) {
    TunepitchScala s{};
    TunepitchScalaError e{};
    EXPECT_TRUE(tunepitchScalaParse(text.data(), text.size(), &s, &e)) << e.line << ": " << text;
    return s;
}

// Writes a Scala file for n equal steps to the octave; for 19 the first note is 63.157894737. Nine
// decimals keep the rounding far below the 1e-6 c that the tests allow, and the period is written
// as 2/1 so that it carries no rounding at all.
std::string equalDivisions(int n) {
    std::string text = std::to_string(n) + " equal\n" + std::to_string(n) + "\n";
    for (int d = 1; d < n; ++d) {
        char cents[32];
        std::snprintf(cents, sizeof cents, "%.9f\n", d * 1200.0 / n);
        text += cents;
    }
    return text + "2/1\n";
}

// Maps each key of a twelve-key pattern to the degree of the same number. It is joined to the
// seven header lines of a mapping.
const char *const twelveKeys = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

// clang-format off
const ScalaRow kbmRows[] = {
    {"12\n0\n127\n60\n69\n440.0\n12\n", 5, TUNEPITCH_SCALA_UNMAPPED_REFERENCE},  // every entry left out, the reference's too
    {"0\n0\n127\n60\n69\n440\n12\n", 0, TUNEPITCH_SCALA_OK},
    {"! m\n0\n0\n127\n", 5, TUNEPITCH_SCALA_MISSING_FIELD},
    {"", 1, TUNEPITCH_SCALA_MISSING_FIELD},
    {"129\n", 1, TUNEPITCH_SCALA_TOO_MANY},
    {"twelve\n", 1, TUNEPITCH_SCALA_BAD_NUMBER},
    {"0\n0\n128\n60\n69\n440\n12\n", 3, TUNEPITCH_SCALA_OUT_OF_RANGE},
    {"0\n61\n60\n60\n69\n440\n12\n", 3, TUNEPITCH_SCALA_OUT_OF_RANGE},   // first after last
    {"0\n0\n127\n-1\n69\n440\n12\n", 4, TUNEPITCH_SCALA_BAD_NUMBER},
    {"0\n0\n127\n60\n69\nA4\n12\n", 6, TUNEPITCH_SCALA_BAD_NUMBER},
    {"0\n0\n127\n60\n69\n0.0\n12\n", 6, TUNEPITCH_SCALA_OUT_OF_RANGE},
    {"0\n0\n127\n60\n69\n440\n13\n", 7, TUNEPITCH_SCALA_OUT_OF_RANGE},
    {"12\n0\n127\n60\n69\n440\n0\n", 7, TUNEPITCH_SCALA_OUT_OF_RANGE},   // a pattern that spans nothing
    {"3\n0\n127\n69\n69\n440\n12\n0\n13\n", 9, TUNEPITCH_SCALA_OUT_OF_RANGE},  // a mapping out of range
    {"3\n0\n127\n69\n69\n440\n12\n0\ny\n", 9, TUNEPITCH_SCALA_BAD_NUMBER},
    {"1\n0\n127\n69\n69\n440\n12\n0\n1\n", 9, TUNEPITCH_SCALA_EXTRA_LINE},
    {"2\n0\n127\n68\n69\n440\n12\n0\nx\n", 5, TUNEPITCH_SCALA_UNMAPPED_REFERENCE},
    {"0\n0\n60\n60\n69\n440\n12\n", 5, TUNEPITCH_SCALA_UNMAPPED_REFERENCE},  // outside first to last
};
// clang-format on

TEST(Kbm, BadMappingsSayTheLineAndWhatIsWrong) {
    // A mapping is read against a scale, which sets the limit for its degrees: 13 is out of range
    // here because the scale has twelve notes.
    const TunepitchScala twelve = parsed(equalDivisions(12));
    for (const ScalaRow &row : kbmRows) {
        TunepitchKbm k;
        TunepitchScalaError e{-1, TUNEPITCH_SCALA_OK};
        const std::string text = row.text;
        EXPECT_EQ(tunepitchKbmParse(text.data(), text.size(), &twelve, &k, &e), row.line == 0) << row.text;
        EXPECT_EQ(e.line, row.line) << row.text;
        EXPECT_EQ(e.problem, row.problem) << row.text << ": " << tunepitchScalaProblemText(e.problem);
    }
    TunepitchKbm k;
    // The same header as the first bad row, but with its twelve entries written out. Reference key
    // 69 lies nine above the middle key 60 and so gets degree 9, where the bad row leaves it
    // without one.
    const std::string full = std::string("12\n0\n127\n60\n69\n440.0\n12\n") + twelveKeys;
    ASSERT_TRUE(tunepitchKbmParse(full.data(), full.size(), &twelve, &k, nullptr));
    EXPECT_EQ(k.size, 12);
    EXPECT_EQ(k.map[11], 11);
    EXPECT_EQ(k.frequency, 440.0);
}

// A sounding frequency, then the expected reading. `degree` runs from 0 to one less than the
// count, since the period is degree 0 of the next one, while `key` goes on counting across
// periods.
struct DegreeRow {
    double hz;
    int degree, key;
    double targetHz, cents;
};

// Nineteen equal divisions, degree 0 on middle C and A4 (key 69, degree
// 9) at 440 Hz: degree d of period o sounds 440 * 2^((19 o + d - 9) / 19).
TEST(Scala, NearestDegreeInEveryPeriod) {
    const TunepitchScala nineteen = parsed(equalDivisions(19));
    // Degree 9 of period 0 gives an exponent of zero and so 440 Hz, and hz(0, 0) is about 317 Hz,
    // the pitch of key 60. Cents move the result off the degree.
    const auto hz = [](int period, int degree, double cents = 0.0) {
        return 440.0 * std::pow(2.0, (19.0 * period + degree - 9) / 19.0 + cents / 1200.0);
    };
    // clang-format off
    const DegreeRow rows[] = {
        {440.0, 9, 69, 440.0, 0},
        {hz(0, 10, 10), 10, 70, hz(0, 10), 10},
        {hz(0, 10, 31), 10, 70, hz(0, 10), 31},    // 63.16 c steps: the edge lies at 31.58
        {hz(0, 10, 32), 11, 71, hz(0, 11), 32 - 1200.0 / 19},
        {220.0, 9, 50, 220.0, 0},
        {hz(0, 18, 40), 0, 79, hz(1, 0), 40 - 1200.0 / 19},  // into the next period
        {hz(-4, 0, -3), 0, -16, hz(-4, 0), -3},
        {hz(5, 3), 3, 158, hz(5, 3), 0},           // beyond MIDI: the key is still counted
    };
    // clang-format on
    for (const DegreeRow &row : rows) {
        TunepitchScaleReading r{};
        // With no mapping the keys run straight through the degrees from key 60, so key = 60 + 19
        // * period + degree: hz(1, 0) is key 79 and hz(-4, 0) is key -16.
        ASSERT_TRUE(tunepitchScaleNearest(&nineteen, nullptr, 440.0, row.hz, &r)) << row.hz;
        EXPECT_EQ(r.degree, row.degree) << row.hz;
        EXPECT_EQ(r.key, row.key) << row.hz;
        EXPECT_NEAR(centsBetween(r.targetHz, row.targetHz), 0.0, 1e-6) << row.hz;
        EXPECT_NEAR(r.cents, row.cents, 1e-6) << row.hz;
    }
    // Degrees need not rise nor stay in the period: -5 c lies under 1/1,
    // and 1300 c of one period is 100 c into the next.  Key 69, nine
    // degrees up, is degree 0 three periods up, so middle C's is 55 Hz.
    const TunepitchScala odd = parsed("d\n3\n-5.0\n1300.0\n2/1\n");
    TunepitchScaleReading r{};
    // Six cents under 55 Hz lies 6 c from degree 0 but only 1 c from degree 1 at -5 c, so the
    // nearest degree is found by pitch and not by order in the file.
    ASSERT_TRUE(tunepitchScaleNearest(&odd, nullptr, 440.0, 55.0 * std::pow(2.0, -6.0 / 1200), &r));
    EXPECT_EQ(r.degree, 1);
    EXPECT_EQ(r.key, 61);
    EXPECT_NEAR(r.cents, -1.0, 1e-9);
    // Degree 2 is 1300 c up, so one period lower it stands at 100 c, 10 c under this sound. Its
    // key is 60 - 3 + 2 = 59, below middle C although it sounds higher.
    ASSERT_TRUE(tunepitchScaleNearest(&odd, nullptr, 440.0, 55.0 * std::pow(2.0, 110.0 / 1200), &r));
    EXPECT_EQ(r.degree, 2);
    EXPECT_EQ(r.key, 59);
    EXPECT_NEAR(r.cents, 10.0, 1e-9);
    // With no mapping to supply a frequency, the reference pitch must be a positive number just as
    // the sounding one must.
    EXPECT_FALSE(tunepitchScaleNearest(&odd, nullptr, 440.0, 0.0, &r));
    EXPECT_FALSE(tunepitchScaleNearest(&odd, nullptr, 0.0, 440.0, &r));
    EXPECT_FALSE(tunepitchScaleNearest(&odd, nullptr, 440.0, NAN, &r));
}

// Just major on the white keys, A4 at 440: C4 is 3/5 of it, 264 Hz, and
// the black keys sound nothing.
TEST(Kbm, NearestMappedKeyAtTheMappingsFrequency) {
    const TunepitchScala major = parsed("d\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n");
    // After the seven header lines come the twelve keys from C, where x marks a key with no
    // degree. Key 69 is entry 9 and holds degree 5, the 5/3, so C4 comes to 440 * 3/5 = 264 Hz.
    // The 7 in the header is the degree that one pattern of keys spans, here the octave.
    const std::string white = "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";
    TunepitchKbm k;
    TunepitchScalaError e{};
    ASSERT_TRUE(tunepitchKbmParse(white.data(), white.size(), &major, &k, &e)) << e.line;
    // clang-format off
    const DegreeRow rows[] = {
        {440.0, 5, 69, 440.0, 0},
        {264.0, 0, 60, 264.0, 0},
        {280.0, 0, 60, 264.0, centsBetween(280.0, 264.0)},         // C# is unmapped: C is nearer than D (297 Hz)
        {290.0, 1, 62, 297.0, centsBetween(290.0, 297.0)},
        {132.0 * 15 / 8, 6, 59, 247.5, 0},                         // B3: a pattern down
        {528.0 * 5 / 4, 2, 76, 660.0, 0},                          // E5
        {1.0, 0, 0, 264.0 / 32, centsBetween(1.0, 264.0 / 32)},    // under the lowest key
    };
    // clang-format on
    for (const DegreeRow &row : rows) {
        TunepitchScaleReading r{};
        // The reference pitch is 0.0 on purpose. It is refused without a mapping, but here the
        // mapping's own 440 Hz is used and the argument must not matter.
        ASSERT_TRUE(tunepitchScaleNearest(&major, &k, 0.0, row.hz, &r)) << row.hz;
        EXPECT_EQ(r.degree, row.degree) << row.hz;
        // Unlike the count without a mapping, keys stay within the mapping's first and last. A
        // sound of 1 Hz therefore reads as key 0, five octaves under C4 at 264 / 32 = 8.25 Hz,
        // however far off it is.
        EXPECT_EQ(r.key, row.key) << row.hz;
        EXPECT_NEAR(r.targetHz, row.targetHz, 1e-9) << row.hz;
        EXPECT_NEAR(r.cents, row.cents, 1e-6) << row.hz;
    }
}

}  // namespace

// Every prefix of a good file, and the file with each byte replaced: read
// or refused with a line of the file (one past its end for a file cut
// short), never read beyond the length (each copy is exactly that long,
// for the sanitizers and valgrind to see).
TEST(Scala, EveryPrefixAndChangedByteIsReadOrRefusedWithItsLine) {
    const std::string scl = "! m.scl\r\nmajor\r\n 7\r\n9/8\r\n5/4 third\r\n4/3\r\n3/2\r\n5/3\r\n1088.269\r\n2\r\n";
    const std::string kbm = "! w.kbm\n12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";
    // Mappings need a scale to be read against; this one has the seven degrees that `kbm` refers
    // to.
    const TunepitchScala major = parsed(scl);
    // The line on which byte n stands, counted from 1: the newlines before it, plus one.
    const auto lines = [](const std::string &text, std::size_t n) {
        return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(n), '\n')) + 1;
    };
    for (const bool isKbm : {false, true}) {
        const std::string &good = isKbm ? kbm : scl;
        // Each prefix is tried unchanged (-1) and then with its last byte set to 36, 73, 110, 147,
        // 184 and 221, so the changed byte is also where the text ends. At the full length the
        // step of 300 ends the inner loop after the unchanged file.
        for (std::size_t n = 0; n <= good.size(); ++n)
            for (int change = -1; change < 256; change += n < good.size() ? 37 : 300) {
                // Holds n bytes and no NUL after them. For n = 0 its data() may be null, and the
                // checks below still ask for an error with a line.
                std::vector<char> text(good.begin(), good.begin() + static_cast<long>(n));
                if (change >= 0 && n > 0) text[n - 1] = static_cast<char>(change);
                TunepitchScala s;
                TunepitchKbm k;
                TunepitchScalaError e{-1, TUNEPITCH_SCALA_OK};
                const int ok = isKbm ? tunepitchKbmParse(text.data(), text.size(), &major, &k, &e)
                                     : tunepitchScalaParse(text.data(), text.size(), &s, &e);
                // A std::string for the messages, because the vector has no terminator and cannot
                // be printed as a C string.
                const std::string shown(text.begin(), text.end());
                if (ok) {
                    EXPECT_EQ(e.line, 0) << shown;
                    continue;
                }
                EXPECT_NE(e.problem, TUNEPITCH_SCALA_OK) << shown;
                EXPECT_GE(e.line, 1) << shown;
                // The limit is counted in the good text. None of the replacement values is a
                // newline, so a change can remove a line but not add one, and the count holds for
                // the changed text too. The extra 1 allows for an error reported past the end.
                EXPECT_LE(e.line, lines(good, n) + 1) << shown;
            }
    }
}
