// SPDX-License-Identifier: MIT
// The per-block call allocates nothing: every allocator call made while
// tunepitchTunerProcess runs fails the test, for notes, silence, noise and
// every block length, the first call included.  And creation out of
// memory: whichever allocation fails, create returns NULL, holding nothing.
// And no page faults in on the first analyses: the kernel maps a page of
// fresh memory in at its first touch, a system call in all but name.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#define TUNEPITCH_ALLOCATOR_CAN_REFUSE
#include "allocator_hook.h"
#include "tunepitch.h"
#include "tunepitch_tuner.h"
#include "tuning.h"

namespace {
std::atomic<bool> watching{false};
std::atomic<int> calls{0};
std::atomic<int> refuseAt{-1};  // the watched call to fail, counting from 0

// A low note (its fundamental partial read as well), then noise, then
// silence: a second of it, long enough to fill the partial's history.
std::vector<float> lowNoteNoiseSilence(double rate) {
    std::vector<float> sound(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double s = static_cast<double>(i) / rate;
        sound[i] = s < 0.5    ? static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 55.0 * s))
                   : s < 0.75 ? static_cast<float>(0.1 * std::sin(12345.678 * static_cast<double>(i * i % 9973)))
                              : 0.0f;
    }
    return sound;
}

// In blocks of every length from 1 to 8191 samples.
void feed(TunepitchTuner *t, const std::vector<float> &sound) {
    std::size_t block = 1;
    for (std::size_t at = 0; at < sound.size(); at += block, block = block * 7 % 8191 + 1)
        tunepitchTunerProcess(t, sound.data() + at, std::min(block, sound.size() - at));
}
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
        const std::vector<float> sound = lowNoteNoiseSilence(rate);
        watching = true;
        feed(t, sound);
        watching = false;
        EXPECT_EQ(calls.exchange(0), 0) << rate;
        tunepitchTunerDestroy(t);
    }
}

// Every setter of what the display tunes against, and the per-block call
// in each of its modes: string mode, a chosen target, a temperament, a
// scale with and without a mapping, transposed two octaves each way.  The
// files are read before watching, as a host reads them off the audio
// thread.
TEST(EngineRealTime, SettersAndEveryModeNeverAllocate) {
    const TunepitchNaming naming{convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    const char scl[] = "5 steps\n5\n240.0\n480.0\n720.0\n960.0\n2/1\n", kbm[] = "0\n0\n127\n60\n69\n440.0\n5\n";
    TunepitchScala scale;
    TunepitchKbm map;
    TunepitchTemperament werckmeister;
    ASSERT_EQ(tunepitchScalaParse(scl, sizeof scl - 1, &scale, nullptr), 1);
    ASSERT_EQ(tunepitchKbmParse(kbm, sizeof kbm - 1, &scale, &map, nullptr), 1);
    ASSERT_EQ(tunepitchTemperamentMake(TUNEPITCH_WERCKMEISTER3, 2, &werckmeister), 1);
    const TunepitchTuning guitar = tunepitchTuningFind("guitar", nullptr)->strings;
    TunepitchTuner *t = tunepitchTunerCreate(44100.0, &naming);
    ASSERT_NE(t, nullptr);
    const std::vector<float> sound = lowNoteNoiseSilence(44100.0);
    for (int mode = 0; mode < 5; ++mode)
        for (int transpose : {TUNEPITCH_TUNER_MIN_TRANSPOSE, TUNEPITCH_TUNER_MAX_TRANSPOSE}) {
            watching = true;
            int done = tunepitchTunerSetTranspose(t, transpose);
            done += tunepitchTunerSetInTune(t, mode + 1.0);
            done += tunepitchTunerSetTuning(t, mode == 0 ? &guitar : nullptr);
            done += tunepitchTunerSetTarget(t, mode == 1 ? 60.0 : 0.0);
            done += tunepitchTunerSetTemperament(t, mode == 2 ? &werckmeister : nullptr);
            done += tunepitchTunerSetScale(t, mode >= 3 ? &scale : nullptr, mode == 4 ? &map : nullptr);
            tunepitchTunerReset(t);
            feed(t, sound);
            watching = false;
            EXPECT_EQ(done, 6) << mode;
            EXPECT_EQ(calls.exchange(0), 0) << "mode " << mode << ", transposed " << transpose;
        }
    tunepitchTunerDestroy(t);
}

// Create writes every page it allocates.  A first tuner at the same rate
// runs the same sound beforehand, so that the pages of the code, of the
// stack and of the naming's per-thread text are in when the second runs.
// Nothing is freed until the end, and glibc gives back its spare memory
// and keeps none in reserve: so each block of the second tuner comes
// fresh from the kernel, as in a host's new process, not from memory
// that the first one or calloc itself already wrote.
TEST(EngineRealTime, FirstAnalysesFaultNoPageIn) {
    const TunepitchNaming naming{convertApproxFreqToPitchFreq, convertApproxFreqToPitchString};
    const double rates[] = {8000.0, 44100.0, 192000.0, 384000.0};
    std::vector<std::vector<float>> sounds;
    std::vector<TunepitchTuner *> tuners;
    for (double rate : rates) sounds.push_back(lowNoteNoiseSilence(rate));
    tuners.reserve(2 * std::size(rates));
    mallopt(M_TOP_PAD, 0);
    for (std::size_t r = 0; r < std::size(rates); ++r) {
        tuners.push_back(tunepitchTunerCreate(rates[r], &naming));
        ASSERT_NE(tuners.back(), nullptr);
        feed(tuners.back(), sounds[r]);
        malloc_trim(0);
        tuners.push_back(tunepitchTunerCreate(rates[r], &naming));
        ASSERT_NE(tuners.back(), nullptr);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        feed(tuners.back(), sounds[r]);
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(after.ru_minflt - before.ru_minflt, 0) << rates[r] << " Hz";
    }
    for (TunepitchTuner *t : tuners) tunepitchTunerDestroy(t);
    mallopt(M_TOP_PAD, 128 * 1024);  // glibc's default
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
