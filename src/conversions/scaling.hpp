// SPDX-License-Identifier: MIT
// Exact scaling by a power of two, in integer arithmetic only.
#pragma once

#include <cstdint>
#include <limits>
#include <version>

#if defined(__cpp_lib_bit_cast)
#  include <bit>
#endif

namespace tunepitch {

// The bit pattern of a double and back.  Some standard libraries that
// otherwise support C++20 lack std::bit_cast; the builtin behind it is in
// every compiler this builds with.
constexpr std::uint64_t bitsOf(double d) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<std::uint64_t>(d);
#else
    return __builtin_bit_cast(std::uint64_t, d);
#endif
}

constexpr double fromBits(std::uint64_t bits) {
#if defined(__cpp_lib_bit_cast)
    return std::bit_cast<double>(bits);
#else
    return __builtin_bit_cast(double, bits);
#endif
}

inline constexpr std::uint64_t infinityBits = bitsOf(std::numeric_limits<double>::infinity());
inline constexpr int significandBits = 52;
inline constexpr std::uint64_t fractionMask = (std::uint64_t{1} << significandBits) - 1;
inline constexpr std::int64_t largestBiasedExponent = 2046;  // of a finite number

// x * 2^n for x zero or a positive normal number and every int n, rounded
// to nearest, ties to even: what std::ldexp gives in the default
// floating-point environment.
// No floating-point operation runs, so no exception flag can be raised, no
// trap can fire, and neither the rounding mode nor flush-to-zero can change
// the result: the exponent field is moved, and a result below the normal
// range is the significand shifted right and rounded by hand.
constexpr double scaleByPowerOfTwo(double x, int n) {
    const std::uint64_t bits = bitsOf(x);
    if (bits == 0) return 0.0;  // no pitch, whatever the octave
    const std::int64_t exponent = static_cast<std::int64_t>(bits >> significandBits) + n;
    if (exponent >= 1 && exponent <= largestBiasedExponent) [[likely]]
        return fromBits(bits + (static_cast<std::uint64_t>(n) << significandBits));
    if (exponent > largestBiasedExponent) return fromBits(infinityBits);
    // A subnormal or zero: the 53-bit significand shifted right by 1 -
    // exponent places.  From 55 places on even its leading bit lies below a
    // quarter of the smallest subnormal.
    const std::int64_t shift = 1 - exponent;
    if (shift > 54) return 0.0;
    const std::uint64_t significand = (bits & fractionMask) | (fractionMask + 1);
    const std::uint64_t kept = significand >> shift;
    const std::uint64_t dropped = significand & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool roundUp = dropped > half || (dropped == half && (kept & 1) != 0);
    // A carry out of the subnormal range lands on the smallest normal's bits.
    return fromBits(kept + (roundUp ? 1 : 0));
}

}  // namespace tunepitch
