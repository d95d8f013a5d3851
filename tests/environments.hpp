// SPDX-License-Identifier: MIT
// The floating-point environments that a host's thread may be in, one
// table for every test that must give the same bits in each of them.
#pragma once

#include <cfenv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__) || defined(__i386__)
#  include <xmmintrin.h>
#endif

// newlib's fenv for ARM declares the functions but none of the exception
// or rounding macros: no environment can be set up there, and every row
// reports itself unavailable.
#if !defined(FE_INVALID) || !defined(FE_TONEAREST)
#  define TUNEPITCH_NO_FENV
#  define FE_INVALID 0
#  define FE_DIVBYZERO 0
#  define FE_OVERFLOW 0
#  define FE_UNDERFLOW 0
#  define FE_TONEAREST 0
#  define FE_UPWARD 0
#  define FE_DOWNWARD 0
#  define FE_TOWARDZERO 0
#endif

namespace environments {

// The four exceptions that no call may raise; inexact may be raised.
inline constexpr int forbidden = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

// The traps enabled.  Where doubles are returned in an x87 register, the
// caller's own store of an exact subnormal result traps on underflow when
// that trap is on (IEEE signals trapped underflow on tininess alone), so
// no library can return a subnormal there with it on; the flag, which
// the tests check, stays clear.
#if defined(__i386__) && !defined(__SSE2_MATH__)
inline constexpr int trapped = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
#else
inline constexpr int trapped = forbidden;
#endif

struct Environment {
    const char *name;
    bool (*enter)();  // false where this processor or C library cannot set it up
};

#if defined(TUNEPITCH_NO_FENV)
inline bool rounding(int) { return false; }
#else
inline bool rounding(int mode) { return std::fesetround(mode) == 0; }
#endif

// Flush-to-zero and denormals-are-zero, as audio engines set them.
inline bool flushingToZero() {
#if defined(__SSE2__)
    _mm_setcsr(_mm_getcsr() | 0x8040);  // FTZ is bit 15, DAZ bit 6
    return true;
#elif defined(__aarch64__)
    std::uint64_t fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    asm volatile("msr fpcr, %0" : : "r"(fpcr | (std::uint64_t{1} << 24)));  // FZ
    return true;
#else
    return false;
#endif
}

// RISC-V has no floating-point traps: glibc's feenableexcept there is a
// stub that the linker warns of.
#if defined(__GLIBC__) && !defined(__riscv)
#  define TUNEPITCH_TEST_TRAPS 1
#endif

inline bool trapping() {
#if defined(TUNEPITCH_TEST_TRAPS)
    return feenableexcept(trapped) != -1;
#else
    return false;
#endif
}

inline const Environment nearest{"round to nearest", [] { return rounding(FE_TONEAREST); }};
inline const Environment upward{"round upward", [] { return rounding(FE_UPWARD); }};
inline const Environment downward{"round downward", [] { return rounding(FE_DOWNWARD); }};
inline const Environment towardZero{"round toward zero", [] { return rounding(FE_TOWARDZERO); }};
inline const Environment flushToZero{"flush to zero, denormals are zero", flushingToZero};
inline const Environment traps{"traps on invalid, divide-by-zero, overflow and underflow", trapping};
inline const Environment hostile{"round upward, flush to zero and traps at once",
                                 [] { return rounding(FE_UPWARD) && flushingToZero() && trapping(); }};

inline const Environment *const all[] = {&nearest, &upward, &downward, &towardZero, &flushToZero, &traps, &hostile};

inline const char *current = nullptr;

// A trap that fires ends the test with the environment's name.
extern "C" inline void reportTrap(int) {
    std::fprintf(stderr, "floating-point trap fired in: %s\n", current);
    std::_Exit(1);
}

struct Outcome {
    bool entered;  // false: not available here, nothing was run
    int raised;    // the forbidden exceptions raised by `calls`
};

// Runs `calls` in the environment and restores the caller's afterwards.
// `calls` must do no floating-point arithmetic of its own: only the
// library's calls, with inputs worked out beforehand.
template <typename Calls>
Outcome run(const Environment &environment, Calls calls) {
#if defined(TUNEPITCH_NO_FENV)
    (void)environment;
    (void)calls;
    return Outcome{false, 0};
#else
    std::fenv_t saved;
    std::fegetenv(&saved);
#  if defined(__SSE2__)
    const unsigned savedCsr = _mm_getcsr();
#  endif
    void (*const previous)(int) = std::signal(SIGFPE, reportTrap);
    current = environment.name;
    std::feclearexcept(FE_ALL_EXCEPT);
    Outcome outcome{environment.enter(), 0};
    if (outcome.entered) {
        calls();
        outcome.raised = std::fetestexcept(forbidden);
    }
#  if defined(TUNEPITCH_TEST_TRAPS)
    fedisableexcept(FE_ALL_EXCEPT);
#  endif
    std::fesetenv(&saved);
#  if defined(__SSE2__)
    _mm_setcsr(savedCsr);
#  endif
    std::signal(SIGFPE, previous);
    return outcome;
#endif
}

}  // namespace environments
