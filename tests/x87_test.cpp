// SPDX-License-Identifier: MIT
// On 32-bit x86, doubles come back in the x87 register st(0).  With all
// six x87 exceptions unmasked, as a host may set them, every result, the
// subnormal ones above all, must come back without raising any: a pending
// exception would trap at the caller's next x87 instruction.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tunepitch.h"

namespace {

#if defined(__i386__) && !defined(__SSE2_MATH__)
std::uint16_t controlWord() {
    std::uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void setControlWord(std::uint16_t word) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word)); }

// What the caller holds: st(0) stored whole, 80 bits, which raises
// nothing for any value a double can take.  The functions are called
// through pointers that say long double, which the convention returns in
// the same register, so that no compiler-made store of the double (which
// traps on a subnormal with underflow unmasked) comes between.
template <typename... Args>
long double heldUnmasked(double (*function)(Args...), Args... args) {
    long double (*asReturned)(Args...);
    std::memcpy(&asReturned, &function, sizeof function);
    const std::uint16_t saved = controlWord();
    setControlWord(static_cast<std::uint16_t>(saved & ~0x3f));  // IM DM ZM OM UM PM all unmasked
    volatile long double held = asReturned(args...);
    setControlWord(saved);
    return held;
}
#endif

TEST(X87, NoExceptionWithAllSixUnmasked) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
    int subnormal = 0;
    // Octaves whose pitches are subnormal, then zero, for every letter and modifier.
    for (char letter : {'C', 'D', 'E', 'F', 'G', 'A', 'B'}) {
        for (char mod : {'\0', '#', 'b'}) {
            for (int octave = -1100; octave <= -1000; ++octave) {
                const long double held = heldUnmasked(convertPitchToFreq, letter, mod, octave);
                const double expected = convertPitchToFreq(letter, mod, octave);
                EXPECT_EQ(static_cast<double>(held), expected) << letter << mod << octave;
                subnormal += expected != 0.0 && expected < 2.2250738585072014e-308;
            }
        }
    }
    EXPECT_GT(subnormal, 100);
    // Normal inputs only: the caller itself loads its argument, and a subnormal
    // one would trap there.
    for (double input : {2.3e-308, 3e-308, 441.3, 1e300, -1.0}) {
        const long double held = heldUnmasked(convertApproxFreqToPitchFreq, input);
        EXPECT_EQ(static_cast<double>(held), convertApproxFreqToPitchFreq(input)) << input;
    }
    char a4[] = "A4";
    EXPECT_EQ(static_cast<double>(heldUnmasked<char *>(convertPitchStringToFreq, a4)), convertPitchStringToFreq(a4));
#else
    GTEST_SKIP() << "doubles come back in SSE registers or their like here";
#endif
}

}  // namespace
