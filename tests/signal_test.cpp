// SPDX-License-Identifier: MIT
// A thread's first naming calls, made inside a signal handler that
// interrupted malloc, with the library loaded by dlopen.  Had the library,
// or the loader on its behalf, needed the allocator then, a real allocator
// would deadlock on the lock that the interrupted call holds.  Here the
// interposed malloc raises the signal itself, so the handler always runs
// inside malloc, and an allocator call from the handler is counted rather
// than left to hang.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <latch>
#include <thread>

#include <unistd.h>

#include "allocator_hook.hpp"
#include "library_functions.hpp"

namespace {

thread_local bool armed = false;
thread_local bool insideMalloc = false;
std::atomic<int> reentered{0};
void *volatile escaped;

}  // namespace

void onAllocatorCall() {
    if (insideMalloc) {
        reentered.fetch_add(1);
        return;
    }
    if (armed) {
        armed = false;
        insideMalloc = true;
        std::raise(SIGUSR1);
        insideMalloc = false;
    }
}

namespace {

LibraryFunctions library;
char seen[6][5];

void keep(char *to, const char *text) { std::memcpy(to, text, 5); }

extern "C" void firstCalls(int) {
    char a4[] = "A4";
    keep(seen[0], library.convertApproxFreqToPitchString(441.3));
    keep(seen[1], library.convertMidiNoteToPitchString(61));
    keep(seen[2], library.convertMidiNoteToMidiPitchString(60));
    keep(seen[3], library.convertPitchToMidiPitch('B', 'b', 3));
    keep(seen[4], library.convertMidiPitchToPitch('C', '#', 0));
    keep(seen[5], library.convertPitchStringToMidiPitchString(a4));
}

TEST(SignalHandler, FirstNamingCallsInsideMalloc) {
    alarm(60);  // a hang ends the test rather than the run
    struct sigaction action {};
    action.sa_handler = firstCalls;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, nullptr), 0);

    // The thread exists before the library is loaded, and makes no call of
    // it before the handler's.
    std::latch loaded(1);
    std::thread thread([&] {
        loaded.wait();
        armed = true;
        escaped = malloc(32);
        free(escaped);
    });
    void *handle = dlopen("libtunepitch.so.1", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_EQ(resolveAll(handle, library), 0);
    loaded.count_down();
    thread.join();

    EXPECT_EQ(reentered.load(), 0) << "a first naming call used the allocator inside malloc";
    const char *expected[6] = {"A4", "C#4", "C5", "Bb4", "C#-1", "A5"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(seen[i], expected[i]) << "naming function " << i;
    dlclose(handle);
    alarm(0);
}

}  // namespace
