// SPDX-License-Identifier: MIT
// Every input, once: all short texts, all (letter, modifier) bytes with
// the octaves that matter, a wide band of MIDI notes and the doubles at
// every edge, each through the invariants of every function that takes it.
// Each sweep runs forward and backward and must reach the same digest; the
// digest is also written out so that builds can be compared with each other.
// The part that reaches floating-point results runs again in every
// floating-point environment a host may set, and must give the same bits.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "environments.hpp"
#include "invariants.hpp"
#include "sweep.hpp"

namespace {

std::string describe(const char *s, std::size_t length) {
    std::string out;
    char hex[8];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(s[i]));
        out += hex;
    }
    return '"' + out + '"';
}

std::uint64_t sweepTexts(bool backward) {
    std::uint64_t digest = 0;
    sweep::texts(backward, [&](char *s, std::size_t length) {
        const invariants::Fault fault = invariants::checkText(s, length, digest);
        if (fault) ADD_FAILURE() << fault << " for " << describe(s, length);
        return fault == nullptr;
    });
    return digest;
}

TEST(Sweep, EveryShortText) {
    const std::uint64_t forward = sweepTexts(false);
    const std::uint64_t backward = sweepTexts(true);
    EXPECT_EQ(forward, backward) << "results depend on the order of calls";
    sweep::writeDigest("texts", forward);
}

std::uint64_t sweepTriples(bool backward) {
    std::uint64_t digest = 0;
    sweep::triples(backward, [&](char pitchClass, char mod, int octave) {
        const invariants::Fault fault = invariants::checkTriple(pitchClass, mod, octave, digest);
        if (fault)
            ADD_FAILURE() << fault << " for (" << int(static_cast<unsigned char>(pitchClass)) << ", "
                          << int(static_cast<unsigned char>(mod)) << ", " << octave << ")";
        return fault == nullptr;
    });
    return digest;
}

TEST(Sweep, EveryLetterAndModifierByte) {
    const std::uint64_t forward = sweepTriples(false);
    EXPECT_EQ(forward, sweepTriples(true)) << "results depend on the order of calls";
    sweep::writeDigest("triples", forward);
}

std::uint64_t sweepMidiNotes(bool backward) {
    std::uint64_t digest = 0;
    sweep::midiNotes(backward, [&](int note) {
        const invariants::Fault fault = invariants::checkMidiNote(note, digest);
        if (fault) ADD_FAILURE() << fault << " for MIDI note " << note;
        return fault == nullptr;
    });
    return digest;
}

TEST(Sweep, MidiNotes) {
    const std::uint64_t forward = sweepMidiNotes(false);
    EXPECT_EQ(forward, sweepMidiNotes(true)) << "results depend on the order of calls";
    sweep::writeDigest("midi", forward);
}

std::vector<double> edgeDoubles() {
    std::vector<double> v;
    sweep::edgeDoubles([&](double d) {
        v.push_back(d);
        return true;
    });
    return v;
}

TEST(Sweep, EdgeDoubles) {
    const std::vector<double> doubles = edgeDoubles();
    std::uint64_t forward = 0, backward = 0;
    for (const double d : doubles)
        if (const invariants::Fault fault = invariants::checkFrequency(d, forward)) FAIL() << fault << " for " << d;
    for (auto d = doubles.rbegin(); d != doubles.rend(); ++d)
        if (const invariants::Fault fault = invariants::checkFrequency(*d, backward)) FAIL() << fault << " for " << *d;
    EXPECT_EQ(forward, backward) << "results depend on the order of calls";
    sweep::writeDigest("doubles", forward);
}

// The floating-point results under every environment a host may set, from
// edge doubles made beforehand in the default one.
TEST(Sweep, EveryFloatingPointEnvironment) {
    const std::vector<double> doubles = edgeDoubles();
    const auto digest = [&] {
        return sweep::floatingPointDigest([&](auto visit) {
            for (const double d : doubles) visit(d);
        });
    };
    const std::uint64_t reference = digest();
    for (const environments::Environment *environment : environments::all) {
        std::uint64_t under = 0;
        const environments::Outcome outcome = environments::run(*environment, [&] { under = digest(); });
        if (!outcome.entered) {
            std::printf("not available here: %s\n", environment->name);
            continue;
        }
        EXPECT_EQ(under, reference) << "results change under " << environment->name;
        EXPECT_EQ(outcome.raised, 0) << "exception flags raised under " << environment->name;
    }
    sweep::writeDigest("environments", reference);
}

}  // namespace
