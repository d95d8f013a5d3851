// SPDX-License-Identifier: MIT
// A thread's first naming calls, made inside a signal handler that
// interrupted malloc, with the library loaded by dlopen.  Had the library,
// or the loader on its behalf, needed the allocator then, a real allocator
// would deadlock on the lock that the interrupted call holds.  Here the
// interposed malloc raises the signal itself, so the handler always runs
// inside malloc, and an allocator call from the handler is counted rather
// than left to hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <latch>
#include <thread>

#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include "allocator_hook.h"
#include "exported_functions.hpp"
#include "library_functions.hpp"

namespace {

thread_local bool armed = false;
thread_local bool insideMalloc = false;
std::atomic<int> reentered{0};
void *volatile escaped;

}  // namespace

extern "C" void onAllocatorCall() {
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

// Each naming function's first call on the thread, and what it must give.
struct FirstCall {
    const char *function;
    char *(*call)();
    const char *expected;
    char seen[5];
};
char a4[] = "A4";
// clang-format off
FirstCall firstCalls[] = {
    {"convertApproxFreqToPitchString", [] { return library.convertApproxFreqToPitchString(441.3); }, "A4", {}},
    {"convertMidiNoteToPitchString", [] { return library.convertMidiNoteToPitchString(61); }, "C#4", {}},
    {"convertMidiNoteToMidiPitchString", [] { return library.convertMidiNoteToMidiPitchString(60); }, "C5", {}},
    {"convertPitchToMidiPitch", [] { return library.convertPitchToMidiPitch('B', 'b', 3); }, "Bb4", {}},
    {"convertMidiPitchToPitch", [] { return library.convertMidiPitchToPitch('C', '#', 0); }, "C#-1", {}},
    {"convertPitchStringToMidiPitchString", [] { return library.convertPitchStringToMidiPitchString(a4); }, "A5", {}},
};
// clang-format on

extern "C" void makeFirstCalls(int) {
    for (auto &c : firstCalls) std::memcpy(c.seen, c.call(), sizeof c.seen);
}

TEST(SignalHandler, CallsHaveEveryNamingFunction) { EXPECT_EQ(functionsOf(firstCalls), namingFunctionNames()); }

TEST(SignalHandler, FirstNamingCallsInsideMalloc) {
    alarm(60);  // a hang ends the test rather than the run
    struct sigaction action {};
    action.sa_handler = makeFirstCalls;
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
    for (const auto &c : firstCalls) EXPECT_STREQ(c.seen, c.expected) << c.function;
    dlclose(handle);
    alarm(0);
}

// A thread's first calls, every function that reads a name among them,
// in a handler on a small alternate stack with a guard page under it: the
// least the kernel asks for (its signal frame) and 1 KiB for the handler
// itself.  The library is loaded lazily, as a host that links it at build
// time gets it.  Bound at load, the calls fit; had they run the loader's
// lazy binding (a few kilobytes of saved registers) the guard page would
// end the process.
std::size_t smallStackSize;
volatile int readers;  // the readers' results, kept

extern "C" void firstCallsOnTheAlternateStack(int) {
    makeFirstCalls(0);
    readers = library.convertPitchStringToMidiNote(a4) + library.octaveFromPitchString(a4) +
              library.pitchClassFromPitchString(a4) + library.modifierFromPitchString(a4);
}

TEST(SignalHandler, FirstCallsOnASmallAlternateStack) {
    const unsigned long reported = getauxval(AT_MINSIGSTKSZ);
    smallStackSize = (reported != 0 ? reported : MINSIGSTKSZ) + 1024;
    const long page = sysconf(_SC_PAGESIZE);
    EXPECT_EXIT(
        {
            alarm(60);
            void *handle = dlopen("libtunepitch.so.1", RTLD_LAZY | RTLD_LOCAL);
            if (handle == nullptr || resolveAll(handle, library) != 0) _exit(2);
            struct sigaction action {};
            action.sa_handler = firstCallsOnTheAlternateStack;
            action.sa_flags = SA_ONSTACK;
            sigemptyset(&action.sa_mask);
            sigaction(SIGUSR2, &action, nullptr);
            std::thread thread([&] {
                auto *memory = static_cast<char *>(mmap(nullptr, smallStackSize + static_cast<std::size_t>(page),
                                                        PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
                mprotect(memory, static_cast<std::size_t>(page), PROT_NONE);
                stack_t alternate{};
                alternate.ss_sp = memory + page;
                alternate.ss_size = smallStackSize;
                sigaltstack(&alternate, nullptr);
                std::raise(SIGUSR2);
            });
            thread.join();
            const bool right = std::all_of(std::begin(firstCalls), std::end(firstCalls),
                                           [](const FirstCall &c) { return std::strcmp(c.seen, c.expected) == 0; });
            _exit(right ? 0 : 3);
        },
        testing::ExitedWithCode(0), "")
        << "stack of " << smallStackSize << " bytes";
}

}  // namespace
