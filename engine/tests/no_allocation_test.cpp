// SPDX-License-Identifier: MIT
// The per-block call allocates nothing: every allocator call made while
// tunepitchTunerProcess runs fails the test, for notes, silence, noise and
// every block length, the first call included.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "allocator_hook.h"
#include "tunepitch.h"
#include "tunepitch_tuner.h"

namespace {
std::atomic<bool> watching{false};
std::atomic<int> calls{0};
}  // namespace

extern "C" void onAllocatorCall() {
    if (watching.load(std::memory_order_relaxed)) calls.fetch_add(1, std::memory_order_relaxed);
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
