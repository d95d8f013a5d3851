// Exact scaling by a power of two, without libm.
#pragma once

#include <bit>
#include <cstdint>

namespace tunepitch {

// 2^n as a double, for n in -1022..1023.
constexpr double powerOfTwo(int n) { return std::bit_cast<double>(static_cast<std::uint64_t>(n + 1023) << 52); }

// x * 2^n rounded once, as std::ldexp gives it, for x a positive normal
// number below 2^6 (every frequency of octave 0) and every int n.  Beyond
// +-1100 the result is +infinity or 0 whatever n is, so n is clamped there;
// the two halves of n keep x * 2^(n/2) exact and normal, so only the second
// product rounds.
constexpr double scaleByPowerOfTwo(double x, int n) {
    if (n >= -1022 && n <= 1023) [[likely]]
        return x * powerOfTwo(n);
    const int clamped = n < -1100 ? -1100 : n > 1100 ? 1100 : n;
    const int half = clamped / 2;
    return x * powerOfTwo(half) * powerOfTwo(clamped - half);
}

}  // namespace tunepitch
