// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to all fifteen functions and checks the invariants
// that hold for every input.  The same bytes serve as a text, a frequency, a
// MIDI note and a triple.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "invariants.hpp"

namespace {

template <typename T>
T readAt(const std::uint8_t *data, std::size_t size, std::size_t offset) {
    unsigned char bytes[sizeof(T)] = {};
    for (std::size_t i = 0; i < sizeof(T) && offset + i < size; ++i) bytes[i] = data[offset + i];
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

void require(invariants::Fault fault, const char *what) {
    if (fault == nullptr) return;
    std::fprintf(stderr, "invariant broken (%s): %s\n", what, fault);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::uint64_t digest = 0;

    char text[64];
    const std::size_t length = size < sizeof text ? size : sizeof text - 1;
    if (length > 0) std::memcpy(text, data, length);
    text[length] = 0;
    require(invariants::checkText(text, std::strlen(text), digest), "text");

    require(invariants::checkFrequency(readAt<double>(data, size, 0), digest), "frequency");
    require(invariants::checkMidiNote(readAt<int>(data, size, 0), digest), "MIDI note");
    require(invariants::checkTriple(readAt<char>(data, size, 0), readAt<char>(data, size, 1),
                                    readAt<int>(data, size, 2), digest),
            "triple");
    if (getTunerBundleVersionNumber() != 1.0f) require("not 1.0", "version");
    return 0;
}
