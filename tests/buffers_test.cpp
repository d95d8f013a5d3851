// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "exported_functions.hpp"
#include "flag.hpp"
#include "support.hpp"

namespace {

// Each naming function with two inputs and the texts they give.
struct Naming {
    // Must match the exported name exactly, because the table test compares these as a set with
    // the export list.
    const char *function;
    std::function<char *(int)> call;  // input 0 or 1
    // Indexed by the same number as call's input. The two texts must differ, or an overwrite could
    // not be seen.
    const char *expected[2];
};

// clang-format off
const Naming namings[] = {
    {"convertApproxFreqToPitchString", [](int i) { return convertApproxFreqToPitchString(i ? 466.16 : 441.3); }, {"A4", "A#4"}},
    {"convertMidiNoteToPitchString", [](int i) { return convertMidiNoteToPitchString(i ? 1 : 60); }, {"C4", "C#-1"}},
    {"convertMidiNoteToMidiPitchString", [](int i) { return convertMidiNoteToMidiPitchString(i ? -1 : 61); }, {"C#5", "err"}},
    {"convertPitchToMidiPitch", [](int i) { return convertPitchToMidiPitch('B', i ? 'b' : 0, 3); }, {"B4", "Bb4"}},
    {"convertMidiPitchToPitch", [](int i) { return convertMidiPitchToPitch('D', i ? '#' : 0, i ? 0 : 6); }, {"D5", "D#-1"}},
    {"convertPitchStringToMidiPitchString", [](int i) { return convertPitchStringToMidiPitchString(text(i ? "G#2" : "E7")); }, {"E8", "G#3"}},
};
// clang-format on

TEST(ResultBuffers, TableHasEveryNamingFunction) { EXPECT_EQ(functionsOf(namings), namingFunctionNames()); }

TEST(ResultBuffers, ASecondCallOverwritesTheFirstInPlace) {
    for (const auto &f : namings) {
        char *first = f.call(0);
        // Checked before the second call, which replaces the text that first points to.
        EXPECT_EQ(nameText(first), f.expected[0]) << f.function;
        char *second = f.call(1);
        EXPECT_EQ(second, first) << f.function;
        // Reads through the old pointer: for the first row it gave "A4" and now gives "A#4".
        EXPECT_EQ(nameText(first), f.expected[1]) << f.function;
    }
}

TEST(ResultBuffers, FunctionsLeaveEachOthersTextAlone) {
    char *results[std::size(namings)];
    // Every call is made before any text is checked, so two functions sharing a buffer would show
    // up as a wrong earlier result.
    for (std::size_t i = 0; i < std::size(namings); ++i) results[i] = namings[i].call(static_cast<int>(i % 2));
    for (std::size_t i = 0; i < std::size(namings); ++i)
        EXPECT_EQ(nameText(results[i]), namings[i].expected[i % 2]) << namings[i].function;
}

// One thread names, the other names something else with the same function,
// then the first checks that its text and pointer are untouched.
TEST(ResultBuffers, EachThreadHasItsOwn) {
    for (const auto &f : namings) {
        // Fresh flags for each function, since a Flag can be raised but not lowered.
        Flag firstDone, secondDone;
        char *mine = nullptr, *theirs = nullptr;
        std::string mineAfter;
        std::thread a([&] {
            mine = f.call(0);
            firstDone.raise();
            // Keeps this thread alive while the other names, so both buffers exist at once and
            // their addresses can be compared.
            secondDone.wait();
            // Copied here because the buffer belongs to this thread and may not outlive it.
            mineAfter = nameText(mine);
        });
        std::thread b([&] {
            firstDone.wait();
            theirs = f.call(1);
            EXPECT_EQ(nameText(theirs), f.expected[1]) << f.function;
            secondDone.raise();
        });
        a.join();
        b.join();
        // Both threads have ended, so the pointers are only compared, not read through.
        EXPECT_NE(mine, theirs) << f.function;
        EXPECT_EQ(mineAfter, f.expected[0]) << f.function;
    }
}

}  // namespace
