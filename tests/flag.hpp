// SPDX-License-Identifier: MIT
// For the tests that need threads, which a target without them cannot
// even include.
#pragma once

#include <atomic>
#include <thread>

// One thread tells another that something happened.  Not std::latch,
// whose wait has lost wake-ups in some standard libraries' Windows builds.
class Flag {
public:
    void raise() { raised_.store(true); }
    void wait() const {
        while (!raised_.load()) std::this_thread::yield();
    }

private:
    std::atomic<bool> raised_{false};
};
