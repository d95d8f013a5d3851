// SPDX-License-Identifier: MIT
// The sweep for a board too small for GoogleTest (16 KiB of RAM): every
// input of sweep.hpp once, visited as it is made, through the same
// invariants, with the same digests written out for .ci/check to compare
// with every other build's.  The order checks and the other floating-point
// environments are the GoogleTest sweep's (newlib's ARM environment is a
// stub); here only the default one.

#include <cstdio>

#include "sweep.hpp"

namespace {

int faults = 0;

bool report(invariants::Fault fault, const char *domain) {
    if (fault == nullptr) return true;
    std::printf("FAIL: %s in the %s sweep\n", fault, domain);
    ++faults;
    return false;
}

}  // namespace

int main() {
    std::uint64_t digest = 0;
    sweep::texts(false,
                 [&](char *s, std::size_t length) { return report(invariants::checkText(s, length, digest), "text"); });
    sweep::writeDigest("texts", digest);

    digest = 0;
    sweep::triples(false, [&](char pitchClass, char mod, int octave) {
        return report(invariants::checkTriple(pitchClass, mod, octave, digest), "letter and modifier");
    });
    sweep::writeDigest("triples", digest);

    digest = 0;
    sweep::midiNotes(false, [&](int note) { return report(invariants::checkMidiNote(note, digest), "MIDI note"); });
    sweep::writeDigest("midi", digest);

    digest = 0;
    sweep::edgeDoubles([&](double d) { return report(invariants::checkFrequency(d, digest), "edge double"); });
    sweep::writeDigest("doubles", digest);

    sweep::writeDigest("environments", sweep::floatingPointDigest([](auto visit) { sweep::edgeDoubles(visit); }));

    if (faults == 0) std::printf("firmware sweep: every invariant held\n");
    return faults != 0;
}
