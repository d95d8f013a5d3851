// SPDX-License-Identifier: MIT
// Many threads name many things at once; each must only ever see its own
// text, at its own buffer.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "exported_functions.hpp"
#include "flag.hpp"
#include "support.hpp"

namespace {

constexpr int threadCount = 16;

// The inputs of thread t and what each naming function gives for them,
// worked out on the main thread first.
struct Call {
    const char *function;
    std::function<char *()> call;
    std::string expected;
};
using Work = std::array<Call, namingFunctionCount>;

Work workFor(int t) {
    const int note = 24 + 5 * t;
    const std::string name = nameText(convertMidiNoteToPitchString(note));
    const char letter = name[0];
    const char mod = name.size() == 3 ? name[1] : char{0};
    const int octave = name.back() - '0';
    const double freq = convertPitchToFreq(letter, mod, octave) * (1 + 0.001 * (t % 3));
    const std::string up = std::string(1, letter) + (mod ? std::string(1, mod) : "") + std::to_string(octave + 1);
    return Work{{
        {"convertApproxFreqToPitchString", [=] { return convertApproxFreqToPitchString(freq); }, name},
        {"convertMidiNoteToPitchString", [=] { return convertMidiNoteToPitchString(note); }, name},
        {"convertMidiNoteToMidiPitchString", [=] { return convertMidiNoteToMidiPitchString(note); }, up},
        {"convertPitchToMidiPitch", [=] { return convertPitchToMidiPitch(letter, mod, octave); }, up},
        {"convertMidiPitchToPitch", [=] { return convertMidiPitchToPitch(letter, mod, octave + 1); }, name},
        {"convertPitchStringToMidiPitchString",
         [name] { return convertPitchStringToMidiPitchString(text(name.c_str())); }, up},
    }};
}

TEST(Threads, WorkHasEveryNamingFunction) { EXPECT_EQ(functionsOf(workFor(0)), namingFunctionNames()); }

TEST(Threads, EachSeesOnlyItsOwnText) {
    std::vector<Work> work;
    work.reserve(threadCount);
    for (int t = 0; t < threadCount; ++t) work.push_back(workFor(t));
    std::array<std::array<char *, namingFunctionCount>, threadCount> buffers{};
    std::array<int, threadCount> wrong{};

    // Every thread lives until all have taken their buffers: a finished
    // thread's storage may be given to a later one, at the same address.
    // A counter, not std::latch (see Flag).
    std::atomic<int> taken{0};
    std::vector<std::thread> pool;
    pool.reserve(threadCount);
    for (int t = 0; t < threadCount; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                for (std::size_t f = 0; f < namingFunctionCount; ++f) {
                    char *p = work[t][f].call();
                    if (i == 0) buffers[t][f] = p;
                    wrong[t] += p != buffers[t][f] || work[t][f].expected != p;
                }
                if (i == 0) taken.fetch_add(1);
            }
            while (taken.load() < threadCount) std::this_thread::yield();
        });
    for (auto &thread : pool) thread.join();

    for (int t = 0; t < threadCount; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
    for (std::size_t f = 0; f < namingFunctionCount; ++f) {
        std::set<char *> distinct;
        for (int t = 0; t < threadCount; ++t) distinct.insert(buffers[t][f]);
        EXPECT_EQ(distinct.size(), std::size_t{threadCount}) << work[0][f].function << " shares a buffer";
    }
}

}  // namespace
