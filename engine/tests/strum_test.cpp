// SPDX-License-Identifier: MIT
// Strum mode on synthetic strums of stretched plucks: every string read
// against its own target, a string not played shown as such, and the
// switch between a string alone and a strum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "signals.hpp"
#include "tunepitch_strum.h"

namespace {
using namespace signals;

struct Reader {
    Reader(double rate, const char *instrument, const char *tuning)
        : s(tunepitchStrumCreate(rate, &tunepitchTuningFind(instrument, tuning)->strings)) {}
    ~Reader() { tunepitchStrumDestroy(s); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    TunepitchStrum *s;
};

// Every display the sound gives, fed a hop at a time.
std::vector<TunepitchStrumDisplay> strumDisplays(TunepitchStrum *s, const std::vector<float> &sound) {
    std::vector<TunepitchStrumDisplay> out;
    const std::size_t hop = tunepitchStrumHop(s);
    for (std::size_t at = 0; at < sound.size(); at += hop)
        if (tunepitchStrumProcess(s, sound.data() + at, std::min(hop, sound.size() - at)) > 0)
            out.push_back(*tunepitchStrumDisplay(s));
    return out;
}

constexpr double B = 1e-4;  // the strings' inharmonicity

struct StrumCase {
    const char *sound;
    double rate;
    const char *instrument, *tuning;
    std::vector<double> cents;  // each string's detune, thickest first; NAN for a string not played
    bool up;
};

void PrintTo(const StrumCase &c, std::ostream *out) { *out << c.sound; }

class Strums : public testing::TestWithParam<StrumCase> {};

// From 0.5 s after the strum, each string played reads within 1 c of
// its fundamental partial, f0 sqrt(1 + B), and each one not played reads
// as not sounding.
TEST_P(Strums, ReadEveryStringWithinACent) {
    const StrumCase c = GetParam();
    Reader reader(c.rate, c.instrument, c.tuning);
    ASSERT_NE(reader.s, nullptr);
    const TunepitchTuning &tuning = tunepitchTuningFind(c.instrument, c.tuning)->strings;
    std::vector<double> hz;
    hz.reserve(static_cast<std::size_t>(tuning.count));
    for (int k = 0; k < tuning.count; ++k)
        hz.push_back(std::isnan(c.cents[k]) ? 0.0 : hzOf(tuning.notes[k], c.cents[k]));
    std::vector<double> played;
    for (double f : hz)
        if (f > 0.0) played.push_back(f);
    // The strum from 0.1 s, its strings 12 ms apart.
    const auto all = strumDisplays(reader.s, strum(played, 0.012, c.up, -1, 2.0, c.rate, B));
    // Per string: the worst error and the displays that got it wrong.
    std::vector<double> worst(static_cast<std::size_t>(tuning.count), 0.0);
    std::vector<int> wrong(static_cast<std::size_t>(tuning.count), 0);
    int checked = 0;
    for (const TunepitchStrumDisplay &d : all) {
        if (d.time < 0.6) continue;
        ++checked;
        EXPECT_TRUE(d.strummed && d.showAll) << d.time;
        for (std::size_t k = 0; k < hz.size(); ++k) {
            const TunepitchStrumString &string = d.strings[k];
            EXPECT_EQ(string.string, tuning.count - static_cast<int>(k));
            if (hz[k] == 0.0 || !string.sounding) {
                wrong[k] += string.sounding != (hz[k] > 0.0);
                continue;
            }
            const double error = 1200.0 * std::log2(string.hz / (hz[k] * std::sqrt(1.0 + B)));
            worst[k] = std::max(worst[k], std::fabs(error));
            wrong[k] += std::fabs(error) > 1.0;
            EXPECT_NEAR(string.cents, 1200.0 * std::log2(string.hz / hzOf(tuning.notes[k])), 1e-9);
        }
    }
    EXPECT_GT(checked, 200);
    for (std::size_t k = 0; k < hz.size(); ++k)
        EXPECT_EQ(wrong[k], 0) << "string " << tuning.count - static_cast<int>(k) << ": worst " << worst[k] << " c";
    EXPECT_EQ(all.back().strums, 1u);
}

const double none = NAN;

INSTANTIATE_TEST_SUITE_P(
    Engine, Strums,
    testing::Values(StrumCase{"guitar down", 44100, "guitar", nullptr, {-20, 30, -80, 10, 15, -30}, false},
                    StrumCase{"guitar up", 44100, "guitar", nullptr, {25, -15, 5, -30, -25, 20}, true},
                    // E2's 3rd and 4th partials lie within 3 cents of B3 and E4.
                    StrumCase{"guitar down, E2 B3 E4 alike", 44100, "guitar", nullptr, {-20, 0, 0, 0, -20, -20}, false},
                    StrumCase{"guitar up, B3 not played", 48000, "guitar", nullptr, {10, -10, 20, 0, none, -5}, true},
                    StrumCase{
                        "drop D down, G3 80 c flat", 44100, "guitar", "drop-d", {-30, -10, 20, -80, 5, -5}, false},
                    StrumCase{"bass down", 44100, "bass", nullptr, {10, -30, 20, -15}, false},
                    StrumCase{"violin up", 22050, "violin", nullptr, {-10, 25, -30, 15}, true}),
    [](const testing::TestParamInfo<StrumCase> &info) {
        std::string name;
        for (const char *at = info.param.sound; *at != '\0'; ++at)
            if (std::isalnum(static_cast<unsigned char>(*at))) name += *at;
        return name;
    });

// E2 alone, its 3rd partial as strong as its fundamental (as a guitar's
// often is: it lights B3), damped; a strum, damped; D3 alone: the
// one-note display, then every string, then one note again, by itself;
// and forced either way.
TEST(Strum, SwitchesBetweenAStringAloneAndAStrum) {
    const double rate = 44100;
    const std::vector<double> six{hzOf(40), hzOf(45), hzOf(50), hzOf(55), hzOf(59), hzOf(64)};
    const auto third = shaped(tone(3.0 * hzOf(40) * std::sqrt(1.0 + 9.0 * B), 1.4, rate, -26), rate,
                              [](double t) { return std::exp(-2.2 * t); });
    const auto sound = mixAt(strum({hzOf(40)}, 0.0, false, -1, 1.5, rate, B), third, 0.1, rate) +
                       strum(six, 0.012, false, -1, 1.5, rate, B) + strum({hzOf(50)}, 0.0, false, -1, 1.5, rate, B);
    struct Expected {
        double time;
        int strummed, sounding, string;  // sounding: 0 unchecked; string: the one sounding alone, 0 for a strum
    };
    const Expected expected[] = {{0.7, 0, 0, 6}, {1.3, 0, 0, 6}, {2.2, 1, 6, 0}, {2.8, 1, 6, 0}, {3.7, 0, 1, 4}};
    for (int mode : {TUNEPITCH_STRUM_AUTO, TUNEPITCH_STRUM_ONE, TUNEPITCH_STRUM_ALL}) {
        Reader reader(rate, "guitar", nullptr);
        ASSERT_TRUE(tunepitchStrumSetMode(reader.s, mode));
        const auto all = strumDisplays(reader.s, sound);
        for (const Expected &e : expected) {
            const TunepitchStrumDisplay &d = all[static_cast<std::size_t>(e.time * rate) / tunepitchStrumHop(reader.s)];
            EXPECT_EQ(d.strummed, e.strummed) << e.time;
            EXPECT_EQ(d.showAll, mode == TUNEPITCH_STRUM_AUTO ? e.strummed : mode == TUNEPITCH_STRUM_ALL) << e.time;
            if (e.sounding > 0) {
                EXPECT_EQ(d.sounding, e.sounding) << e.time;
            }
            if (e.string > 0) {
                EXPECT_TRUE(d.strings[d.count - e.string].sounding) << e.time;
            }
        }
        EXPECT_EQ(all.back().strums, 3u);
    }
    Reader reader(rate, "guitar", nullptr);
    EXPECT_FALSE(tunepitchStrumSetMode(reader.s, 3));
    EXPECT_FALSE(tunepitchStrumSetReference(reader.s, NAN));
}

TEST(Strum, RefusesWhatItCannotServe) {
    TunepitchTuning tuning = tunepitchTuningFind("guitar", nullptr)->strings;
    EXPECT_EQ(tunepitchStrumCreate(7999, &tuning), nullptr);
    EXPECT_EQ(tunepitchStrumCreate(44100, nullptr), nullptr);
    tuning.notes[0] = 20;  // under A0
    EXPECT_EQ(tunepitchStrumCreate(44100, &tuning), nullptr);
    tuning.count = 0;
    EXPECT_EQ(tunepitchStrumCreate(44100, &tuning), nullptr);
}

}  // namespace
