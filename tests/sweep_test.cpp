// SPDX-License-Identifier: MIT
// Every input, once: all short texts, all (letter, modifier) bytes with
// the octaves that matter, a wide band of MIDI notes and the doubles at
// every edge, each through the invariants of every function that takes it.
// Each sweep runs forward and backward and must reach the same digest; the
// digest is also written out so that builds can be compared with each other.
// The part that reaches floating-point results runs again in every
// floating-point environment a host may set, and must give the same bits.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "environments.hpp"
#include "invariants.hpp"
#include "tables.hpp"

namespace {

void writeDigest(const char *domain, std::uint64_t digest) {
    const std::string path = std::string("sweep-") + domain + ".digest";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "%016llx\n", static_cast<unsigned long long>(digest));
        std::fclose(f);
    }
}

std::string describe(const char *s, std::size_t length) {
    std::string out;
    char hex[8];
    for (std::size_t i = 0; i < length; ++i) {
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(s[i]));
        out += hex;
    }
    return '"' + out + '"';
}

// Bytes 1..255 in the given direction.
int byteAt(int i, bool backward) { return backward ? 255 - i : 1 + i; }

// All 1 + 255 + 255^2 + 255^3 texts of length 0 to 3 without a NUL.
std::uint64_t sweepTexts(bool backward) {
    std::uint64_t digest = 0;
    char s[4] = {0, 0, 0, 0};
    auto visit = [&](std::size_t length) {
        const invariants::Fault fault = invariants::checkText(s, length, digest);
        if (fault) ADD_FAILURE() << fault << " for " << describe(s, length);
        return fault == nullptr;
    };
    for (int n = 0; n <= 3; ++n) {
        const std::size_t length = static_cast<std::size_t>(backward ? 3 - n : n);
        const int last = length >= 1 ? 255 : 1, middle = length >= 2 ? 255 : 1, first = length == 3 ? 255 : 1;
        for (int i = 0; i < first; ++i)
            for (int j = 0; j < middle; ++j)
                for (int k = 0; k < last; ++k) {
                    s[length] = 0;
                    if (length == 3) s[0] = static_cast<char>(byteAt(i, backward));
                    if (length >= 2) s[length - 2] = static_cast<char>(byteAt(j, backward));
                    if (length >= 1) s[length - 1] = static_cast<char>(byteAt(k, backward));
                    if (!visit(length)) return digest;
                }
    }
    return digest;
}

TEST(Sweep, EveryShortText) {
    const std::uint64_t forward = sweepTexts(false);
    const std::uint64_t backward = sweepTexts(true);
    EXPECT_EQ(forward, backward) << "results depend on the order of calls";
    writeDigest("texts", forward);
}

const std::vector<int> &tripleOctaves() {
    static const std::vector<int> octaves = [] {
        std::vector<int> v = {INT_MIN, INT_MIN + 1, -1000, 99, 100, 1000, INT_MAX - 1, INT_MAX};
        for (int o = -11; o <= 11; ++o) v.push_back(o);
        return v;
    }();
    return octaves;
}

std::uint64_t sweepTriples(bool backward) {
    std::uint64_t digest = 0;
    const auto &octaves = tripleOctaves();
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (std::size_t o = 0; o < octaves.size(); ++o) {
                const char pitchClass = static_cast<char>(backward ? 255 - a : a);
                const char mod = static_cast<char>(backward ? 255 - b : b);
                const int octave = octaves[backward ? octaves.size() - 1 - o : o];
                if (const invariants::Fault fault = invariants::checkTriple(pitchClass, mod, octave, digest)) {
                    ADD_FAILURE() << fault << " for (" << int(static_cast<unsigned char>(pitchClass)) << ", "
                                  << int(static_cast<unsigned char>(mod)) << ", " << octave << ")";
                    return digest;
                }
            }
    return digest;
}

TEST(Sweep, EveryLetterAndModifierByte) {
    const std::uint64_t forward = sweepTriples(false);
    EXPECT_EQ(forward, sweepTriples(true)) << "results depend on the order of calls";
    writeDigest("triples", forward);
}

std::uint64_t sweepMidiNotes(bool backward) {
    std::vector<int> notes = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
    for (int n = -65536; n <= 65536; ++n) notes.push_back(n);
    std::uint64_t digest = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const int note = notes[backward ? notes.size() - 1 - i : i];
        if (const invariants::Fault fault = invariants::checkMidiNote(note, digest)) {
            ADD_FAILURE() << fault << " for MIDI note " << note;
            break;
        }
    }
    return digest;
}

TEST(Sweep, MidiNotes) {
    const std::uint64_t forward = sweepMidiNotes(false);
    EXPECT_EQ(forward, sweepMidiNotes(true)) << "results depend on the order of calls";
    writeDigest("midi", forward);
}

std::vector<double> edgeDoubles() {
    using limits = std::numeric_limits<double>;
    std::vector<double> v = {0.0,
                             -0.0,
                             limits::infinity(),
                             -limits::infinity(),
                             limits::quiet_NaN(),
                             -limits::quiet_NaN(),
                             limits::signaling_NaN(),
                             std::nan("0x5ca1e"),
                             limits::denorm_min(),
                             0x1p-1060,
                             std::nextafter(limits::min(), 0.0),
                             limits::min(),
                             limits::max(),
                             -limits::max(),
                             1.0,
                             440.0,
                             441.3};
    std::vector<double> edges(std::begin(tables::binBounds), std::end(tables::binBounds));
    edges.push_back(tables::foldThreshold);
    for (const double edge : edges)
        for (int k = -2; k <= 1020; ++k) {
            const double scaled = std::ldexp(edge, k);
            if (std::isinf(scaled)) break;
            v.insert(v.end(), {scaled, std::nextafter(scaled, 0.0), std::nextafter(scaled, limits::infinity())});
        }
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
    writeDigest("doubles", forward);
}

// Every result that is a double, or that is found by comparing doubles:
// the edge doubles through both snapping functions, every (letter,
// modifier) byte pair at the sweep's octaves and every valid pair at each
// octave from -1100 to 1100 through convertPitchToFreq, and every short name
// through convertPitchStringToFreq.  Inputs are made beforehand, so that
// the loop itself does no floating-point arithmetic.
struct FloatingPointInputs {
    std::vector<double> doubles = edgeDoubles();
    std::vector<int> octaves = tripleOctaves();
    std::vector<std::string> names;
    std::vector<int> everyOctave;
    FloatingPointInputs() {
        for (int o = -1100; o <= 1100; ++o) everyOctave.push_back(o);
        for (const char letter : std::string("ABCDEFGabcdefgH"))
            for (const char *mod : {"", "#", "b", " ", "x"})
                for (char digit = '0'; digit <= '9'; ++digit) names.push_back(std::string{letter} + mod + digit);
    }
};

std::uint64_t floatingPointDigest(const FloatingPointInputs &in) {
    invariants::Hash h;
    for (const double d : in.doubles) h.add(convertApproxFreqToPitchFreq(d)).add(convertApproxFreqToPitchString(d));
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            for (const int octave : in.octaves)
                h.add(convertPitchToFreq(static_cast<char>(a), static_cast<char>(b), octave));
    for (const char letter : std::string("ABCDEFGabcdefg"))
        for (const char mod : {'\0', ' ', '#', 'b'})
            for (const int octave : in.everyOctave) h.add(convertPitchToFreq(letter, mod, octave));
    for (const std::string &name : in.names) h.add(convertPitchStringToFreq(const_cast<char *>(name.c_str())));
    return h.h;
}

TEST(Sweep, EveryFloatingPointEnvironment) {
    const FloatingPointInputs inputs;
    const std::uint64_t reference = floatingPointDigest(inputs);
    for (const environments::Environment *environment : environments::all) {
        std::uint64_t digest = 0;
        const environments::Outcome outcome =
            environments::run(*environment, [&] { digest = floatingPointDigest(inputs); });
        if (!outcome.entered) {
            std::printf("not available here: %s\n", environment->name);
            continue;
        }
        EXPECT_EQ(digest, reference) << "results change under " << environment->name;
        EXPECT_EQ(outcome.raised, 0) << "exception flags raised under " << environment->name;
    }
    writeDigest("environments", reference);
}

}  // namespace
