// SPDX-License-Identifier: MIT
// One row per rule of the tracker, named after the constant or rule it
// guards (docs/tuner.md's rules table names each): a synthetic sound
// that the rule decides, and what the display must show.  Removing the
// rule, or moving its constant far off, fails its row.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "signals.hpp"

namespace {

using namespace signals;

constexpr double pi = std::numbers::pi;

// A name the display must show from `from` to `until` seconds.
struct Span {
    const char *name;
    double from, until;
};

struct RuleCase {
    const char *rule;  // the test's name: the constant or rule it guards
    double rate;
    std::vector<float> (*sound)(double rate);
    std::vector<Span> spans;                // no other name is ever shown; none at all for none
    double endsBy = 0.0;                    // from here on, no note (0: not checked)
    unsigned long notes = 0;                // counted at the end (0: not checked)
    double cents = 0.0, centsWithin = 0.0;  // within every span (0: not checked)
};

void PrintTo(const RuleCase &c, std::ostream *out) { *out << c.rule << " at " << c.rate << " Hz"; }

class Rule : public testing::TestWithParam<RuleCase> {};

TEST_P(Rule, Decides) {
    const RuleCase c = GetParam();
    Tuner tuner(c.rate);
    const auto all = displays(tuner.t, c.sound(c.rate));
    std::vector<int> shown(c.spans.size(), 0);
    int misnamed = 0;
    for (const TunepitchDisplay &d : all) {
        bool known = false;
        for (const Span &s : c.spans) known = known || std::string(d.name) == s.name;
        if (d.sounding) {
            EXPECT_TRUE(known) << d.name << " at " << d.time;
        }
        if (c.endsBy > 0.0 && d.time >= c.endsBy) {
            EXPECT_FALSE(d.sounding) << d.name << " at " << d.time;
        }
        for (std::size_t k = 0; k < c.spans.size(); ++k) {
            if (d.time < c.spans[k].from || d.time > c.spans[k].until) continue;
            if (std::string(d.name) != c.spans[k].name) {
                // The first wrong name only: the changes below show the rest.
                if (misnamed++ == 0)
                    ADD_FAILURE() << d.name << " at " << d.time << " where " << c.spans[k].name << " belongs";
                continue;
            }
            ++shown[k];
            if (c.centsWithin > 0.0) {
                EXPECT_NEAR(d.cents, c.cents, c.centsWithin) << d.time;
            }
        }
    }
    for (std::size_t k = 0; k < c.spans.size(); ++k) EXPECT_GT(shown[k], 0) << c.spans[k].name;
    if (c.notes > 0) {
        EXPECT_EQ(all.back().notes, c.notes);
    }
    if (HasFailure()) {
        // What it showed, a line per change, to see what went wrong.
        std::string shownNames;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (i == 0 || std::string(all[i].name) != all[i - 1].name || all[i].notes != all[i - 1].notes)
                shownNames += std::to_string(all[i].time) + " " + (all[i].sounding ? all[i].name : "-") + " " +
                              std::to_string(all[i].cents) + " notes " + std::to_string(all[i].notes) + "\n";
        ADD_FAILURE() << "shown:\n" << shownNames;
    }
}

// A3 with two harmonics struck four times, each stroke decaying 16 dB
// before the next: four notes, though the level never falls far.
std::vector<float> strokesDecaying16dB(double rate) {
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
        out = out + shaped(tone(hzOf(57), 0.4, rate, -9, {1, 2, 3}), rate,
                           [](double t) { return std::pow(10.0, -16.0 / 20.0 * t / 0.4); });
    return out;
}

// 50 Hz hum sets the floor at -40 dBFS RMS; A4 10 dB over it, then
// sunk into noise 1 dB over it, where its readings wander by 30 cents:
// under the hold margin, the note ends.
std::vector<float> noteSinkingToTheFloor(double rate) {
    return hum(50, 0.1, rate, -40) + tone(440, 0.4, rate, -27) +
           mixAt(tone(440, 1.0, rate, -37.5), noise(1.0, rate, -37), 0.0, rate);
}

// A loud A3 over noise at -50 dBFS, then noise alone for 0.4 s, then a
// quiet A4 rising 12 dB out of the noise: a new note, not the A3's tail.
std::vector<float> quietOctaveAfterAGap(double rate) {
    auto sound = noise(1.6, rate, -50);
    sound = mixAt(sound, tone(hzOf(57), 0.4, rate, -6, {1, 2, 3}), 0.1, rate);
    return mixAt(sound, tone(440, 0.7, rate, -35), 0.9, rate);
}

// An onset rising 60 dB in 0.2 s, A5 over a tone an octave below at
// half its amplitude that dies in 50 ms (the breath before a flute's note
// speaks): the octave below waits for the rise to end.
std::vector<float> breathAnOctaveBelow(double rate) {
    std::vector<float> out(static_cast<std::size_t>(0.6 * rate));
    const double f = hzOf(81);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate, rise = std::pow(10.0, 3.0 * std::min(1.0, t / 0.2) - 3.0);
        out[i] = static_cast<float>(
            0.3 * rise * (std::sin(2 * pi * f * t) + 0.5 * std::exp(-t / 0.05) * std::sin(pi * f * t + 0.3)));
    }
    return out;
}

// An attack scooping up into A4 from a whole tone below in 60 ms: the
// notes it passes through are no notes.
std::vector<float> scoopIntoA4(double rate) {
    std::vector<float> out(static_cast<std::size_t>(0.5 * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * pi * hzOf(69, std::min(0.0, -200.0 + 200.0 * t / 0.06)) / rate;
        out[i] = static_cast<float>(0.3 * std::sin(phase));
    }
    return out;
}

// A phrase fading 10 dB and more a note, its last an octave over the one
// before: C4, G4, G5, 0.5 s each.
std::vector<float> phraseEndingAnOctaveUp(double rate) {
    return tone(hzOf(60), 0.5, rate, -6, {1, 2, 3}) + tone(hzOf(67), 0.5, rate, -16, {1, 2, 3}) +
           tone(hzOf(79), 0.5, rate, -30, {1, 2, 3});
}

// 50 Hz hum at -30 dBFS RMS for 0.5 s, then A2 over it: once the hum is
// learned and notched out, the note reads as without it (not as A1).
std::vector<float> noteOverLearnedHum(double rate) {
    return mixAt(hum(50, 1.2, rate, -30), tone(hzOf(45), 0.7, rate, -20, {1, 2, 3}), 0.5, rate);
}

// A3 struck four times, each stroke rising over 20 ms and decaying 16 dB.
std::vector<float> strokesRising20ms(double rate) {
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
        out = out + shaped(tone(hzOf(57), 0.4, rate, -9, {1, 2, 3}), rate,
                           [](double t) { return std::min(1.0, t / 0.02) * std::pow(10.0, -16.0 / 20.0 * t / 0.4); });
    return out;
}

// A4 fading 40 dB a second from -23 dBFS: held under the gate for a new
// note (-85 dBFS RMS), down to -90.
std::vector<float> longFade(double rate) {
    return shaped(tone(440, 2.0, rate, -23), rate, [](double t) { return std::pow(10.0, -2.0 * t); });
}

// After 0.2 s of silence, E7 decaying 60 dB a second over a faint E6 40 dB
// under its peak: the tail is held back after an onset too.
std::vector<float> tailAfterAnOnset(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.5 * rate));
    const double f = hzOf(100);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = static_cast<float>(
            0.3 * (std::pow(10.0, -3.0 * t) * std::sin(2 * pi * f * t) + 0.01 * std::sin(pi * f * t)));
    }
    return silence(0.2, rate) + out;
}

// A3 with six harmonics whose odd ones drop out for 40 ms (what is left
// is A4's series): a held note's octave needs more than that to show.
std::vector<float> oddHarmonicsDropOut(double rate) {
    std::vector<float> out(static_cast<std::size_t>(0.8 * rate));
    const double f = hzOf(57);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate, odd = t > 0.4 && t < 0.44 ? 0.0 : 1.0;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h) v += (h % 2 ? odd : 1.0) * std::sin(2 * pi * f * h * t) / h;
        out[i] = static_cast<float>(0.2 * v);
    }
    return out;
}

// A4 10 cents sharp with a vibrato of 45 cents at 6 Hz from its trough:
// its peaks cross into A#4's semitone for 4 analyses, too few for a note
// near its edge.
std::vector<float> wideVibrato(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.0 * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * pi * hzOf(69, 10.0 - 45.0 * std::cos(2 * pi * 6.0 * t)) / rate;
        out[i] = static_cast<float>(0.3 * std::sin(phase));
    }
    return out;
}

// E7 decaying 60 dB a second over a faint E6 that swells 6 dB at 0.9 s:
// a swell of the tail is no onset, and the tail stays held back.
std::vector<float> tailSwelling(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.5 * rate));
    const double f = hzOf(100);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate, swell = 1.0 + std::clamp((t - 0.9) / 0.02, 0.0, 1.0);
        out[i] = static_cast<float>(
            0.3 * (std::pow(10.0, -3.0 * t) * std::sin(2 * pi * f * t) + 0.01 * swell * std::sin(pi * f * t)));
    }
    return out;
}

// A tone of the given harmonics' amplitudes at `cents(t)` from A1.
template <class Cents>
std::vector<float> lowA1(double seconds, double rate, Cents cents, const std::vector<double> &harmonics) {
    std::vector<float> out(static_cast<std::size_t>(seconds * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * pi * hzOf(33, cents(t)) / rate;
        double v = 0.0;
        for (std::size_t h = 0; h < harmonics.size(); ++h)
            v += harmonics[h] * std::sin(static_cast<double>(h + 1) * phase + 0.7 * static_cast<double>(h));
        out[i] = static_cast<float>(0.3 * v);
    }
    return out;
}

// A1 gliding from 40 cents flat to 40 sharp in 0.3 s, then held: the
// fundamental partial is read again from the new pitch, not through the
// glide (which drags the reading 25 cents flat for 0.1 s).
std::vector<float> lowNoteGlidingWithinItsName(double rate) {
    return lowA1(1.6, rate, [](double t) { return -40.0 + 80.0 * std::clamp((t - 0.6) / 0.3, 0.0, 1.0); },
                 {0.5, 1, 0.7, 0.5, 0.3});
}

// A1 whose fundamental is a fifth of its second partial, beside a 50 Hz
// tone at -26 dBFS that beats with it in the partial's window: its phases
// lie off their line, it is no string's, and the period shows (exact, the
// note being harmonic) rather than a reading pulled 40 cents.
std::vector<float> weakFundamentalBesideHum(double rate) {
    return mixAt(lowA1(1.5, rate, [](double) { return 0.0; }, {0.2, 1, 0.7, 0.5, 0.3}), tone(50, 1.5, rate, -26), 0.0,
                 rate);
}

// A1 whose fundamental is damped at 0.7 s (in 10 ms) while its second and
// third partials ring on, beside a faint tone 25 cents sharp and 30 dB
// under: the faded fundamental's window then holds the faint tone, and
// the period shows rather than a reading 14 cents off.
std::vector<float> fundamentalDamped(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.4 * rate));
    const double f = hzOf(33), faint = hzOf(33, 25);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate, damped = t < 0.7 ? 1.0 : std::exp(-(t - 0.7) / 0.01);
        out[i] = static_cast<float>(0.3 * (damped * std::sin(2 * pi * f * t) + 0.6 * std::sin(4 * pi * f * t + 1) +
                                           0.4 * std::sin(6 * pi * f * t + 2)) +
                                    0.01 * std::sin(2 * pi * faint * t));
    }
    return out;
}

// A1 without its fundamental (partials 2 to 5), beside a pure tone 45
// cents sharp at -30 dBFS: the partial read at A1 is the tone's, too far
// from the period to be the note's, and the period shows.
std::vector<float> missingFundamentalBesideATone(double rate) {
    return mixAt(lowA1(1.5, rate, [](double) { return 0.0; }, {0, 1, 0.7, 0.5, 0.3}),
                 tone(hzOf(33, 45), 1.5, rate, -30), 0.0, rate);
}

// A3 released: its fundamental and third harmonic die in 10 ms, its
// second in 80 ms: the second, falling, is no A4.
std::vector<float> releaseLeavingTheSecondHarmonic(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.0 * rate));
    const double f = hzOf(57);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate, after = std::max(0.0, t - 0.5);
        const double fast = std::exp(-after / 0.01), slow = std::exp(-after / 0.08);
        out[i] = static_cast<float>(0.1 * (fast * std::sin(2 * pi * f * t) + slow * std::sin(4 * pi * f * t + 1) +
                                           fast * std::sin(6 * pi * f * t + 2)));
    }
    return out;
}

// A4, then from 0.5 s a 6 kHz whistle 8 dB louder: with most of the
// sound out of the band, what is left is no note to follow.
std::vector<float> whistleOverANote(double rate) {
    return mixAt(tone(440, 1.2, rate, -20, {1, 2}), tone(6000, 0.7, rate, -12), 0.5, rate);
}

// A5 over a tone an octave below at 0.6 of its amplitude that dies in
// 0.15 s, rising in 50 ms: the octave below shows first, and the note's
// own octave takes over within its first 0.3 s.
std::vector<float> fadingOctaveBelow(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.0 * rate));
    const double f = hzOf(81);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] =
            static_cast<float>(0.3 * std::min(1.0, t / 0.05) *
                               (std::sin(2 * pi * f * t) + 0.6 * std::exp(-t / 0.15) * std::sin(pi * f * t + 0.3)));
    }
    return out;
}

// 100 Hz (G2 35 cents sharp, mains hum's second harmonic) plucked over
// learned 50 Hz hum: a pitch of hum's that rises from the floor is a note.
std::vector<float> pluckAtHumsPitch(double rate) {
    return mixAt(hum(50, 1.5, rate, -45),
                 shaped(tone(100, 1.0, rate, -10, {1, 2, 3}), rate, [](double t) { return std::exp(-t / 0.3); }), 0.5,
                 rate);
}

// A4 with a click every 0.1 s: the display's median passes over each
// click's readings.
std::vector<float> clicksOverANote(double rate) {
    auto out = tone(440, 1.2, rate, -20, {1, 2});
    for (int k = 2; k < 12; ++k) out[static_cast<std::size_t>(0.1 * k * rate)] += 0.5f;
    return out;
}

// E2 struck, its fundamental 20 dB under the second partial: from 0.3 s
// the display shows the fundamental partial, read afresh every few
// analyses from a history kept at 11 kHz.
std::vector<float> struckE2(double rate) { return struckString(hzOf(40), 0.0004, 0.05, 1.0, rate); }

// E4 struck with a piano's bass stretch (B = 0.004), its fundamental
// 20 dB under the second partial: the weak readings its partials leave
// far under it, near their semitone's edge, show nothing, and only E4
// shows.
std::vector<float> struckStretchedE4(double rate) { return struckString(hzOf(64), 0.004, 0.1, 1.0, rate); }

// B4 struck with the same stretch: at first the partials leave no clean
// dip, and what shows is B4, not A#4 50 cents flat.
std::vector<float> struckStretchedB4(double rate) { return struckString(hzOf(71), 0.004, 0.1, 1.0, rate); }

// A1 struck with three times a piano's bass stretch (B = 0.006): its
// first readings repeat roughly, at A#1's edge, and wait; A1 shows, and
// then its fundamental partial.
std::vector<float> veryStretchedA1(double rate) { return struckString(hzOf(33), 0.006, 0.3, 1.2, rate); }

// D1 struck with B = 0.004, its fundamental 24 dB under the second
// partial: no dip is clean, and the weak readings, at first near D#1,
// wait longer; only D1 shows.
std::vector<float> weakD1(double rate) { return struckString(hzOf(26), 0.004, 0.03, 1.2, rate); }

// After 0.1 s of silence, A2 with eight harmonics, its fifth (a formant)
// 13 dB over the others: the dips of the period's parts are looked for
// only near their own lags, and A2 shows within 60 ms (looked for
// wider, a neighbour's dip delays it).
std::vector<float> formantAtTheFifth(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.0 * rate));
    const double f = hzOf(45);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h) v += (h == 5 ? 0.7 : 0.15) * std::sin(2 * pi * f * h * t + 0.7 * (h - 1));
        out[i] = static_cast<float>(0.1 * v);
    }
    return silence(0.1, rate) + out;
}

// A3 from 0.2 s to 0.6 s, 50 Hz hum 20 dB under it from 0.3 s on: once
// the note ends, the hum that rose under it long ago is no note.
std::vector<float> humLeftByANote(double rate) {
    return mixAt(silence(0.2, rate) + tone(hzOf(57), 0.4, rate, -10, {1, 2, 3}) + silence(1.0, rate),
                 hum(50, 1.3, rate, -30), 0.3, rate);
}

// C2 struck with B = 0.0015, its fundamental 34 dB under the second
// partial: its weak readings wander between the partials' periods, agree
// all the same, and C2 shows within 0.12 s.
std::vector<float> weakC2(double rate) { return struckString(hzOf(36), 0.0015, 0.01, 1.2, rate); }

// A mains sine at 0.5 for 1 s, learned and notched out, then 0.5 s of
// silence and A4 at 0.05, all under 16-bit dither (white noise at
// -101 dBFS RMS): the notches stop with the hum, and ring no name into
// the silence; A4 shows within 50 ms.
template <int mains>
std::vector<float> humStopsThenAQuietNote(double rate) {
    const auto sound = tone(mains, 1.0, rate, -6) + silence(0.5, rate) + tone(440, 1.0, rate, -26);
    return mixAt(sound, noise(2.5, rate, -101), 0.0, rate);
}

// A struck note of six partials stretched as a piano's (B = 0.0004),
// its fundamental at `peakDb` decaying 60 dB in 8 s, over 50 Hz hum at
// `humDb` RMS from the first sample (never learned: the note sounds from
// the start): in its tail, the hum and a multiple of the note's period
// that beats with it are no note.
template <int midi, int peakDb, int humDb>
std::vector<float> decayIntoHum(double rate) {
    std::vector<float> note(static_cast<std::size_t>(9.0 * rate));
    const double f0 = hzOf(midi), amplitude = std::pow(10.0, peakDb / 20.0);
    for (int n = 1; n <= 6; ++n)
        for (std::size_t i = 0; i < note.size(); ++i) {
            const double t = static_cast<double>(i) / rate, f = n * f0 * std::sqrt(1.0 + 0.0004 * n * n);
            note[i] += static_cast<float>(amplitude / n * std::pow(10.0, -3.0 * t / 8.0 * std::sqrt(n)) *
                                          std::sin(2 * pi * f * t + 0.7 * n));
        }
    return mixAt(hum(50, 9.0, rate, humDb), note, 0.0, rate);
}

// G1 plucked at -40 dBFS after silence: a quiet note where hum's
// fundamental may lie, which rises as a string does, is a note.
std::vector<float> quietG1(double rate) {
    return silence(0.3, rate) +
           shaped(tone(hzOf(31), 1.2, rate, -40, {1, 2, 3}), rate, [](double t) { return std::exp(-t / 0.4); });
}

// A guitar's six open strings plucked down, 12 ms apart, stretched (B =
// 1e-4): they repeat together only at A0's period, their common
// subharmonic, which is no note.
std::vector<float> strumOfSix(double rate) {
    return strum({hzOf(40), hzOf(45), hzOf(50), hzOf(55), hzOf(59), hzOf(64)}, 0.012, false, -1, 1.5, rate);
}

// D4 and a pure fifth over it, bowed: their common fundamental D3 has
// its 2nd to 4th partials, and lacks only the 5th.
std::vector<float> pureFifth(double rate) {
    return mixAt(bowed(hzOf(62), 12, 1.0, rate), bowed(1.5 * hzOf(62), 12, 1.0, rate), 0.0, rate);
}

// A3 with odd harmonics only, its third twice as loud as its fundamental
// (a clarinet's low register): a fundamental that is there makes a note,
// gaps or not.
std::vector<float> oddHarmonicsLoudThird(double rate) {
    std::vector<float> out(static_cast<std::size_t>(0.8 * rate));
    const double f = hzOf(57);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[i] = static_cast<float>(0.1 * (0.5 * std::sin(2 * pi * f * t) + std::sin(6 * pi * f * t + 1) +
                                           0.4 * std::sin(10 * pi * f * t + 2)));
    }
    return out;
}

// A steady tone at the midpoint in Hz of A4 and A#4 over noise at -52
// dBFS: its readings fall a hundredth of a cent either side of the edge,
// and it shows at once, under one name.
std::vector<float> edgeTone(double rate) {
    return mixAt(tone(440.0 * (1.0 + std::pow(2.0, 1.0 / 12.0)) / 2.0, 1.5, rate, -12), noise(1.5, rate, -52), 0.0,
                 rate);
}

// A tone drifting from half a cent under the midpoint in Hz of A4 and
// A#4 to half a cent over it in 1.5 s, over noise at -52 dBFS: its
// readings stay at the edge, and the note keeps the name it first had
// (not a second note for the crossing).
std::vector<float> toneDriftingAcrossTheEdge(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.5 * rate));
    const double midpoint = 440.0 * (1.0 + std::pow(2.0, 1.0 / 12.0)) / 2.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * pi * midpoint * std::pow(2.0, (-0.5 + t / 1.5) / 1200.0) / rate;
        out[i] = static_cast<float>(std::pow(10.0, -12.0 / 20.0) * std::sin(phase));
    }
    return mixAt(out, noise(1.5, rate, -52), 0.0, rate);
}

// A4 decaying 16 dB in 0.5 s, then A#4 struck at A4's first level,
// sliding up from A4's pitch in 30 ms: the strike's first readings,
// under A4's name but drawn off its pitch, are the next note, not A4
// struck again (no phantom row before A#4).
std::vector<float> slideToTheNextNote(double rate) {
    std::vector<float> out(static_cast<std::size_t>(1.0 * rate));
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate, since = t < 0.5 ? t : t - 0.5;
        const double cents = t < 0.5 ? 0.0 : 100.0 * std::min(1.0, since / 0.03);
        phase += 2 * pi * hzOf(69, cents) / rate;
        out[i] = static_cast<float>(0.3 * std::pow(10.0, -16.0 / 20.0 * since / 0.5) *
                                    (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.3 * std::sin(3 * phase)));
    }
    return out;
}

// A3 over a sine an octave below it, 21 dB under, in white noise at -37
// dBFS RMS: the sound repeats a little better over two periods than over
// one, not far better as a low string's fading fundamental makes it, and
// A3 shows, not A2.
std::vector<float> faintOctaveBelowInNoise(double rate) {
    const auto note = mixAt(tone(hzOf(57), 1.0, rate, -20, {1, 2, 3}), tone(hzOf(45), 1.0, rate, -41), 0.0, rate);
    return mixAt(note, noise(1.0, rate, -37), 0.0, rate);
}

// 60 Hz hum at -30 dBFS RMS throughout, learned in its first 0.5 s, and
// E2 then F2 plucked over it, 0.7 s each with 0.3 s between: what the
// notches take out swings with the hum's phase from hop to hop, and only
// its average says the hum has faded, so they stay on and F2 is held to
// its end.
std::vector<float> plucksOverHum(double rate) {
    const auto notes = silence(0.5, rate) + pluck(hzOf(40), 1e-4, 0.7, rate) + silence(0.3, rate) +
                       pluck(hzOf(41), 1e-4, 0.7, rate) + silence(0.3, rate);
    return mixAt(notes, hum(60, static_cast<double>(notes.size()) / rate, rate, -30), 0.0, rate);
}

// Hum switched on after 0.5 s of silence: it rises as a pluck does, and
// then holds its level.
template <int Mains10, int RmsDb>
std::vector<float> humSwitchedOn(double rate) {
    const double f = Mains10 / 10.0;
    return silence(0.5, rate) + humOf({f, 2 * f, 3 * f}, {0.3, 2.1, 4.0}, 1.5, rate, RmsDb);
}

// E4 held, then A2 plucked 15 dB over it (E4 its 3rd partial): a period
// three times the held note's at 110 Hz, twice mains', that comes with an
// onset is a note struck under the held one, not it beating with hum.
std::vector<float> bassUnderAHeldNote(double rate) {
    return mixAt(
        tone(hzOf(64), 1.2, rate, -30),
        shaped(tone(hzOf(64) / 3, 0.7, rate, -8, {1, 2, 3}), rate, [](double t) { return std::exp(-t / 0.4); }), 0.5,
        rate);
}

// White noise at -40 dBFS RMS for 1 s, then 10 ms on, a chirp of A5
// for 20 ms, 12 dB under the noise: so soon after the noise, under the
// floor it set, a pitch this short is no note (one of 30 ms is).
std::vector<float> chirpAfterNoise(double rate) {
    return noise(1.0, rate, -40) + silence(0.01, rate) + tone(880, 0.02, rate, -49) + silence(0.3, rate);
}

// A3 struck four times at -30 dBFS, each stroke decaying 16 dB, over a DC
// offset of 0.1 (a cheap interface's): the frame's mean is the offset,
// kept exactly as samples arrive, and each stroke counts.  (A mean kept
// in 16ths of full scale leaves about 0.04 of it in the frame; since the
// strike's level is taken about its own mean, the strokes still count,
// and tuner-figures is what catches it.)
std::vector<float> strokesOverAnOffset(double rate) {
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
        out = out + shaped(tone(hzOf(57), 0.4, rate, -30, {1, 2, 3}), rate,
                           [](double t) { return std::pow(10.0, -16.0 / 20.0 * t / 0.4); });
    for (float &v : out) v += 0.1f;
    return out;
}

// Hum that fades or stops, and strokes over an offset.

// Hum at `Hz` with its 2nd and 3rd partials at the given phases (in
// hundredths of a radian), learned at -55 dBFS RMS from the first sample,
// then fading 20 dB a second: at 48 Hz the fade leaks through the
// notches, and at 62 Hz what is left once they go is still the hum; each
// rises out of the notched level as an onset does, and is no note.
template <int Hz, int Phase1, int Phase2, int Phase3>
std::vector<float> learnedHumFading(double rate) {
    return shaped(humOf({Hz, 2 * Hz, 3 * Hz}, {Phase1 / 100.0, Phase2 / 100.0, Phase3 / 100.0}, 4.0, rate, -55), rate,
                  [](double t) { return std::pow(10.0, -20.0 / 20.0 * std::max(0.0, t - 1.5)); });
}

// 50 Hz hum at -20 dBFS RMS for 1 s, learned, then stopping, and G1
// plucked at -40 dBFS 0.3 s later: hum gone that long leaves nothing for
// the fade rule, and the quiet string at mains' pitch is a note.
std::vector<float> humStopsThenAQuietG1(double rate) { return hum(50, 1.0, rate, -20) + quietG1(rate); }

// The strokes of strokesOverAnOffset 10 dB quieter (-40 dBFS), the
// offset there from the first sample: the step it makes is still in the
// frame when the first stroke shows, and as the note's peak (the strike's
// level taken about the frame's mean) it left no stroke near enough to
// count; about the strike span's own mean, each counts.
std::vector<float> quietStrokesOverAnOffset(double rate) {
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
        out = out + shaped(tone(hzOf(57), 0.5, rate, -40, {1, 2, 3}), rate,
                           [](double t) { return std::pow(10.0, -16.0 / 20.0 * t / 0.5); });
    for (float &v : out) v += 0.1f;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Rule,
    testing::Values(
        RuleCase{"REATTACK_DB", 44100, strokesDecaying16dB, {{"A3", 0.05, 1.55}}, 0.0, 4},
        RuleCase{"HOLD_MARGIN_DB", 44100, noteSinkingToTheFloor, {{"A4", 0.15, 0.48}}, 0.65},
        RuleCase{"SILENT_ANALYSES", 44100, quietOctaveAfterAGap, {{"A3", 0.15, 0.45}, {"A4", 1.0, 1.5}}},
        RuleCase{"octaveBelowRule", 44100, breathAnOctaveBelow, {{"A5", 0.12, 0.6}}, 0.0, 1},
        RuleCase{"STEADY_CENTS", 44100, scoopIntoA4, {{"A4", 0.08, 0.5}}, 0.0, 1},
        RuleCase{"DECAY_RESTART_ANALYSES",
                 44100,
                 phraseEndingAnOctaveUp,
                 {{"C4", 0.1, 0.5}, {"G4", 0.6, 1.0}, {"G5", 1.15, 1.5}}},
        RuleCase{"HUM_LEARNED", 44100, noteOverLearnedHum, {{"A2", 0.6, 1.2}}, 0.0, 1, 0.0, 1.0},
        RuleCase{"HOLD_GATE_DB", 44100, longFade, {{"A4", 0.1, 1.6}}, 0.0, 1},
        RuleCase{"DECAY_ONSET_AGE", 44100, tailAfterAnOnset, {{"E7", 0.25, 0.5}}, 1.5},
        RuleCase{"octaveRule", 44100, oddHarmonicsDropOut, {{"A3", 0.05, 0.8}}, 0.0, 1},
        RuleCase{"EDGE_FACTOR", 44100, wideVibrato, {{"A4", 0.15, 1.0}}, 0.0, 1},
        RuleCase{"DECAY_ONSET_DB", 44100, tailSwelling, {{"E7", 0.05, 0.3}}, 1.0},
        RuleCase{"STRIKE_SPAN", 44100, strokesRising20ms, {{"A3", 0.05, 1.55}}, 0.0, 4},
        RuleCase{"JUMP_CENTS", 44100, lowNoteGlidingWithinItsName, {{"A1", 0.95, 1.6}}, 0.0, 1, 40.0, 5.0},
        RuleCase{"MAX_RESIDUAL", 44100, weakFundamentalBesideHum, {{"A1", 0.1, 1.5}}, 0.0, 1, 0.0, 3.0},
        RuleCase{"FADED", 44100, fundamentalDamped, {{"A1", 0.1, 1.4}}, 0.0, 1, 0.0, 3.0},
        RuleCase{"AGREE_CENTS", 44100, missingFundamentalBesideATone, {{"A1", 0.1, 1.5}}, 0.0, 1, 0.0, 3.0},
        RuleCase{"RELEASE_DB", 44100, releaseLeavingTheSecondHarmonic, {{"A3", 0.05, 0.6}}, 0.0, 1},
        RuleCase{"HOLD_SHARE", 44100, whistleOverANote, {{"A4", 0.05, 0.5}}, 0.65},
        RuleCase{"OWN_ONSET_ANALYSES", 44100, fadingOctaveBelow, {{"A4", 0.05, 0.25}, {"A5", 0.35, 1.0}}, 0.0, 2},
        RuleCase{"ONSET_RISE_DB", 44100, pluckAtHumsPitch, {{"G2", 0.6, 1.4}}, 0.0, 1},
        RuleCase{"REFINE_EVERY", 44100, struckE2, {{"E2", 0.3, 1.0}}, 0.0, 1, 600.0 * std::log2(1.0004), 2.0},
        RuleCase{"weakNearEdge", 44100, struckStretchedE4, {{"E4", 0.3, 1.0}}, 0.0, 1},
        RuleCase{"WEAK_HZ", 44100, struckStretchedB4, {{"B4", 0.3, 1.0}}, 0.0, 1},
        RuleCase{"UNCLEAR_EXTRA", 44100, veryStretchedA1, {{"A1", 0.75, 1.2}}, 0.0, 1, 600.0 * std::log2(1.006), 2.0},
        RuleCase{"WEAK_EXTRA", 44100, weakD1, {{"D1", 0.7, 1.2}}, 0.0, 1},
        RuleCase{"PART_LOW", 44100, formantAtTheFifth, {{"A2", 0.16, 1.1}}, 0.0, 1},
        RuleCase{"HUM_WINDOW", 44100, humLeftByANote, {{"A3", 0.25, 0.6}}, 0.0, 1},
        RuleCase{"WEAK_CENTS", 44100, weakC2, {{"C2", 0.12, 1.2}}, 0.0, 1},
        RuleCase{"HISTORY", 44100, clicksOverANote, {{"A4", 0.1, 1.2}}, 0.0, 1, 0.0, 1.0},
        RuleCase{"HUM_RING_RATIO", 44100, humStopsThenAQuietNote<50>, {{"A4", 1.55, 2.5}}, 0.0, 1},
        RuleCase{"DRIFT_LOUDEST_DB", 44100, decayIntoHum<69, -20, -66>, {{"A4", 0.05, 5.0}}, 0.0, 1},
        RuleCase{"MAINS_SPREAD", 44100, decayIntoHum<63, -20, -66>, {{"D#4", 0.05, 5.0}}, 0.0, 1},
        RuleCase{"HUM_SUBHARMONICS", 44100, decayIntoHum<69, -8, -30>, {{"A4", 0.05, 1.2}}, 0.0, 1},
        RuleCase{"DRIFT_WINDOW", 44100, quietG1, {{"G1", 0.5, 0.8}}, 0.0, 1},
        RuleCase{"commonMultiple", 44100, strumOfSix, {}}, RuleCase{"COMMON_PARTIALS", 44100, pureFifth, {}},
        RuleCase{"COMMON_FUNDAMENTAL", 44100, oddHarmonicsLoudThird, {{"A3", 0.1, 0.8}}, 0.0, 1},
        RuleCase{"edgeFlip", 44100, edgeTone, {{"A4", 0.1, 1.5}}, 0.0, 1, 50.7, 0.1},
        RuleCase{"EDGE_HOLD_CENTS", 44100, toneDriftingAcrossTheEdge, {{"A4", 0.1, 1.5}}, 0.0, 1},
        RuleCase{"SWITCH_ON_LOUDEST_DB", 44100, humSwitchedOn<498, -60>, {}},
        RuleCase{"SWITCH_ON_DECAY_DB", 44100, humSwitchedOn<500, -40>, {}},
        RuleCase{"BEAT_ONSET_AGE", 44100, bassUnderAHeldNote, {{"E4", 0.05, 0.5}, {"A2", 0.6, 1.1}}, 0.0, 2},
        RuleCase{"QUIET_EXTRA", 44100, chirpAfterNoise, {}},
        RuleCase{"RING_UNITS", 44100, strokesOverAnOffset, {{"A3", 0.05, 1.55}}, 0.0, 4},
        RuleCase{"SUBHARMONIC_RATIO", 44100, faintOctaveBelowInNoise, {{"A3", 0.1, 1.0}}, 0.0, 1},
        RuleCase{"HUM_FADE_ANALYSES", 44100, plucksOverHum, {{"E2", 0.6, 1.2}, {"F2", 1.6, 2.2}}, 0.0, 2},
        RuleCase{"REATTACK_CENTS", 44100, slideToTheNextNote, {{"A4", 0.05, 0.49}, {"A#4", 0.6, 1.0}}, 0.0, 2},
        // Hum that fades or stops, and strokes over an offset.
        RuleCase{"FADED_HUM_OVER_DB", 44100, learnedHumFading<48, 195, 514, 302>, {}},
        RuleCase{"humLeft", 44100, learnedHumFading<62, 57, 214, 384>, {}},
        RuleCase{"FADED_HUM_GAP", 44100, humStopsThenAQuietG1, {{"G1", 1.5, 1.8}}, 0.0, 1},
        RuleCase{"strikeLevel", 44100, quietStrokesOverAnOffset, {{"A3", 0.05, 1.95}}, 0.0, 4}),
    [](const testing::TestParamInfo<RuleCase> &info) { return std::string(info.param.rule); });

}  // namespace
