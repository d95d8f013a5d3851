// SPDX-License-Identifier: MIT
// The per-block call allocates nothing: every allocator call made while
// tunepitchTunerProcess runs fails the test, for notes, silence, noise and
// every block length, the first call included.  And creation out of
// memory: whichever allocation fails, create returns NULL, holding nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#define TUNEPITCH_ALLOCATOR_CAN_REFUSE
#include "allocator_hook.h"
#include "tunepitch.h"
#include "tunepitch_tuner.h"

namespace {
std::atomic<bool> watching{false};
std::atomic<int> calls{0};
std::atomic<int> refuseAt{-1};  // the watched call to fail, counting from 0
}  // namespace

extern "C" void onAllocatorCall() {
    if (watching.load(std::memory_order_relaxed)) calls.fetch_add(1, std::memory_order_relaxed);
}

extern "C" int allocatorRefuses() {
    return watching.load(std::memory_order_relaxed) && calls.load(std::memory_order_relaxed) - 1 == refuseAt.load();
}

TEST(EngineRealTime, ProcessNeverAllocates) {
    const TunepitchNaming naming{convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    for (double rate : {22050.0, 44100.0, 192000.0}) {
        TunepitchTuner *t = tunepitchTunerCreate(rate, &naming);
        ASSERT_NE(t, nullptr);
        std::vector<float> sound(static_cast<std::size_t>(rate));
        for (std::size_t i = 0; i < sound.size(); ++i) {
            const double s = static_cast<double>(i) / rate;
            // A low note (its fundamental partial read as well), then
            // noise, then silence.
            sound[i] = s < 0.5    ? static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 55.0 * s))
                       : s < 0.75 ? static_cast<float>(0.1 * std::sin(12345.678 * static_cast<double>(i * i % 9973)))
                                  : 0.0f;
        }
        std::size_t block = 1;
        watching = true;
        for (std::size_t at = 0; at < sound.size(); at += block, block = block * 7 % 8191 + 1)
            tunepitchTunerProcess(t, sound.data() + at, std::min(block, sound.size() - at));
        watching = false;
        EXPECT_EQ(calls.exchange(0), 0) << rate;
        tunepitchTunerDestroy(t);
    }
}

TEST(EngineOutOfMemory, CreateFailsCleanlyWhereverMemoryRunsOut) {
    const TunepitchNaming naming{convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    for (double rate : {8000.0, 44100.0, 384000.0}) {
        watching = true;
        TunepitchTuner *whole = tunepitchTunerCreate(rate, &naming);
        watching = false;
        ASSERT_NE(whole, nullptr);
        tunepitchTunerDestroy(whole);
        const int needed = calls.exchange(0);
        ASSERT_GT(needed, 1);
        for (int k = 0; k < needed; ++k) {
            const long held = allocatorLive;
            refuseAt = k;
            watching = true;
            TunepitchTuner *t = tunepitchTunerCreate(rate, &naming);
            watching = false;
            refuseAt = -1;
            calls = 0;
            EXPECT_EQ(t, nullptr) << rate << " Hz, allocation " << k << " of " << needed;
            tunepitchTunerDestroy(t);
            EXPECT_EQ(allocatorLive, held) << rate << " Hz, allocation " << k << " of " << needed;
        }
    }
}
