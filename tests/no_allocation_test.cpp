// SPDX-License-Identifier: MIT
// No call allocates, a thread's first call included, whether the library
// is linked at build time (TUNEPITCH_LINKED) or loaded with dlopen.  Every
// allocator call made while counting is on is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "allocator_hook.h"
#include "library_functions.hpp"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocatorCalls{0};
void *volatile escaped;  // keeps the compiler from eliding the allocations below

}  // namespace

extern "C" void onAllocatorCall() {
    if (counting.load(std::memory_order_relaxed)) allocatorCalls.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Runs `work` on fresh threads that have made no call before, and counts
// the allocator calls made during the work alone.  The threads exit only
// after counting stops: an exiting thread frees its thread-local storage.
template <typename Work>
long allocatorCallsDuring(int threads, Work work) {
    std::latch ready(threads), go(1), done(threads), release(1);
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            ready.count_down();
            go.wait();
            work(t);
            done.count_down();
            release.wait();
        });
    ready.wait();
    allocatorCalls = 0;
    counting = true;
    go.count_down();
    done.wait();
    counting = false;
    release.count_down();
    for (auto &thread : pool) thread.join();
    return allocatorCalls.load();
}

// The counting itself must see allocations: by this executable, by the C++
// runtime and by a library loaded at run time.
TEST(NoAllocation, TheCountSeesAllocations) {
    void *leaky = dlopen(LEAKY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(leaky, nullptr) << dlerror();
    unsigned long (*leakyLength)(const char *) = nullptr;
    *reinterpret_cast<void **>(&leakyLength) = dlsym(leaky, "leakyLength");
    ASSERT_NE(leakyLength, nullptr);
    const std::string longText(100, 'x');
    EXPECT_GT(allocatorCallsDuring(4, [&](int) { EXPECT_EQ(leakyLength(longText.c_str()), 100u); }), 0);
    EXPECT_GT(allocatorCallsDuring(4,
                                   [](int) {
                                       auto *v = new std::vector<int>(10);
                                       escaped = v;
                                       delete v;
                                   }),
              0);
    EXPECT_GT(allocatorCallsDuring(4,
                                   [](int) {
                                       escaped = malloc(1);
                                       free(escaped);
                                   }),
              0);
    dlclose(leaky);
}

TEST(NoAllocation, EveryFunctionOnFreshThreads) {
#if defined(TUNEPITCH_LINKED)
    const LibraryFunctions f = linkedFunctions();
#else
    void *library = dlopen("libtunepitch.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    LibraryFunctions f;
    ASSERT_EQ(resolveAll(library, f), 0);
#endif
    std::atomic<long> checksum{0};
    const auto work = [&](int t) {
        char name[] = "A#4";
        long sum = 0;
        for (int i = 0; i < 20000; ++i) {
            const int n = (i + t) % 300 - 20;
            name[2] = static_cast<char>('0' + i % 10);
            sum += static_cast<long>(f.getTunerBundleVersionNumber()) +
                   static_cast<long>(f.convertPitchStringToFreq(name)) +
                   static_cast<long>(f.convertPitchToFreq('C', '#', n % 12)) +
                   static_cast<long>(f.convertApproxFreqToPitchFreq(20.0 * n)) +
                   f.convertApproxFreqToPitchString(1e300 / (i + 1))[0] + f.convertPitchStringToMidiNote(name) +
                   f.convertPitchToMidiNote('B', 'b', n) + f.convertMidiNoteToPitchString(n)[0] +
                   f.convertMidiNoteToMidiPitchString(n * 1000)[0] + f.convertPitchToMidiPitch('g', 0, n)[0] +
                   f.convertMidiPitchToPitch('E', 'b', n)[0] + f.convertPitchStringToMidiPitchString(name)[0] +
                   f.pitchClassFromPitchString(name) + f.modifierFromPitchString(name) + f.octaveFromPitchString(name);
        }
        checksum += sum;
    };
    EXPECT_EQ(allocatorCallsDuring(8, work), 0);
    EXPECT_NE(checksum.load(), 0);  // the calls were made
#if !defined(TUNEPITCH_LINKED)
    dlclose(library);
#endif
}

}  // namespace
