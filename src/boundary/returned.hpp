// SPDX-License-Identifier: MIT
// How a double leaves the library.  The 32-bit x86 convention returns it
// in the x87 register st(0); loading a subnormal double there (fld of a
// 64-bit operand) raises the denormal-operand flag, and a host that has
// unmasked that exception gets SIGFPE.  The same value as an 80-bit
// extended number is normal, so it is loaded as that and no flag is
// raised.  Everywhere else a double is returned as it is.
#pragma once

#include <cstdint>

#include "conversions/scaling.hpp"

namespace tunepitch {

#if defined(__i386__) && defined(__GNUC__)
// Both loads are written out: left to itself the compiler loads the double
// before looking at its bits.
inline double returned(double value) {
    const std::uint64_t bits = bitsOf(value);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    double result;
    if ((bits >> 52 & 0x7ff) != 0 || fraction == 0) {
        __asm__("fldl %1" : "=t"(result) : "m"(bits));
        return result;
    }
    // value = fraction * 2^-1074 = (significand / 2^63) * 2^(63 - shift - 1074).
    const int shift = __builtin_clzll(fraction);
    struct {
        std::uint64_t significand;
        std::uint16_t signAndExponent;
    } extended{fraction << shift, static_cast<std::uint16_t>((bits >> 48 & 0x8000) |
                                                             static_cast<std::uint64_t>(16383 + 63 - 1074 - shift))};
    __asm__("fldt %1" : "=t"(result) : "m"(extended));
    return result;
}
#else
constexpr double returned(double value) { return value; }
#endif

}  // namespace tunepitch
