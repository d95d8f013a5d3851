// SPDX-License-Identifier: MIT
// Runs one case many times with callgrind collecting only around the loop;
// bench/instructions.sh divides the function's inclusive count by the calls.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cases.hpp"

int main(int argc, char **argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto &c : bench_cases::cases) std::printf("%s %s\n", c.name, c.function);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s --list | CASE CALLS\n", argv[0]);
        return 2;
    }
    const long calls = std::atol(argv[2]);
    for (const auto &c : bench_cases::cases) {
        if (std::strcmp(c.name, argv[1]) != 0) continue;
        c.run();  // the first call binds symbols and sets up thread-local storage
        CALLGRIND_TOGGLE_COLLECT;
        for (long i = 0; i < calls; ++i) c.run();
        CALLGRIND_TOGGLE_COLLECT;
        return 0;
    }
    std::fprintf(stderr, "no case %s\n", argv[1]);
    return 2;
}
