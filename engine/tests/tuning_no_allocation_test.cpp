// SPDX-License-Identifier: MIT
// Nothing in tuning.h allocates: every allocator call made while its
// functions run fails the test, the Scala readers (good files and bad)
// included, as they serve a plugin's worker and a page's module too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "allocator_hook.h"
#include "tuning.h"

namespace {
// Counting runs only between the two assignments in the test. Strings built before the window and
// GoogleTest's own work after it may allocate freely without being counted.
std::atomic<bool> watching{false};
std::atomic<int> calls{0};
}  // namespace

// Runs inside the allocator, so it must not allocate itself. It touches two atomics, and relaxed
// order is enough because no other data is published through them.
extern "C" void onAllocatorCall() {
    if (watching.load(std::memory_order_relaxed)) calls.fetch_add(1, std::memory_order_relaxed);
}

TEST(TuningRealTime, NothingAllocates) {
    const std::string scl =
                          "! 19.scl\n19 equal\n19\n63.158\n126.316\n189.474\n252.632\n315.789\n378.947\n442.105\n"
                          "505.263\n568.421\n631.579\n694.737\n757.895\n821.053\n884.211\n947.368\n1010.526\n"
                          "1073.684\n1136.842\n2/1\n",
                      kbm = "19\n0\n127\n60\n69\n440.0\n19\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\nx\n",
                      bad = "d\n3\n3/2\n-5/4\n2/1\n";
    // Every output lives on the stack and is declared before the window opens, as are the strings,
    // whose constructors may allocate.
    TunepitchScala scale;
    TunepitchKbm map;
    TunepitchScalaError error;
    TunepitchTuning tuning;
    TunepitchTemperament temperament;
    TunepitchStringReading string;
    TunepitchScaleReading degree;
    double cents = 0.0;
    int done = 0, midi = 0;
    watching = true;
    done += tunepitchScalaParse(scl.data(), scl.size(), &scale, &error);
    done += tunepitchKbmParse(kbm.data(), kbm.size(), &scale, &map, &error);
    done += !tunepitchScalaParse(bad.data(), bad.size(), &scale, &error) && error.line == 4;
    // Reads the good file again, so the lookups below work on nineteen notes whatever the refused
    // read did to the scale.
    done += tunepitchScalaParse(scl.data(), scl.size(), &scale, &error);
    done += tunepitchScaleNearest(&scale, nullptr, 440.0, 300.0, &degree);
    done += tunepitchScaleNearest(&scale, &map, 440.0, 300.0, &degree);
    done += tunepitchTuningParse("C2 G2 C3 G3 C4 E4", &tuning, nullptr);
    done += tunepitchTuningCapo(&tuning, 3);
    done += tunepitchTuningFind("ukulele", "baritone") != nullptr;
    done += tunepitchTuningPresetCount() > 0 && tunepitchTuningPreset(0) != nullptr;
    done += tunepitchNoteParse("Bb3", &midi) == 3 && tunepitchKeyParse("F#") == 6;
    for (int kind = 0; kind < TUNEPITCH_TEMPERAMENT_COUNT; ++kind) {
        done += tunepitchTemperamentMake(kind, 7, &temperament);
        done += tunepitchTemperamentFind(tunepitchTemperamentName(kind)) == kind;
        done += tunepitchTuningNearest(&tuning, &temperament, 442.0, 100.0, &string);
        done += tunepitchTemperamentHz(&temperament, 442.0, 60) > 0.0;
    }
    done += tunepitchTargetCents(440.0, 445.0, &cents);
    // Nineteen notes cannot fill twelve pitch classes, so here the refusal is the point scored.
    done += !tunepitchScalaTemperament(&scale, &temperament);
    done += tunepitchScalaProblemText(TUNEPITCH_SCALA_BAD_PITCH)[0] != '\0';
    watching = false;
    // Eleven points before the loop, four for each temperament and three after it. A call that
    // failed early would allocate nothing and prove nothing, so the total shows that each one did
    // its work.
    EXPECT_EQ(done, 11 + 4 * TUNEPITCH_TEMPERAMENT_COUNT + 3);
    EXPECT_EQ(calls.load(), 0);
}
