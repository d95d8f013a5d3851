// SPDX-License-Identifier: MIT
// Results that a host's floating-point environment must not change: the
// out-of-range and subnormal frequencies, which a multiplication would
// round by the current mode, flush, or trap on.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "environments.hpp"
#include "support.hpp"

namespace {

std::uint64_t bits(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

struct Row {
    const environments::Environment &environment;
    double (*call)();
    double expected;  // worked out in the default environment
};

constexpr double infinity = std::numeric_limits<double>::infinity();
// The C0 of the frequency table, 16.3516 as a float, at octave -1030.
const double c0 = static_cast<double>(16.3516f);

// clang-format off
const Row rows[] = {
    {environments::upward,      [] { return convertPitchToFreq('C', 0, INT_MAX); }, infinity},
    {environments::downward,    [] { return convertPitchToFreq('C', 0, INT_MAX); }, infinity},   // not DBL_MAX
    {environments::towardZero,  [] { return convertPitchToFreq('C', 0, INT_MAX); }, infinity},
    {environments::upward,      [] { return convertPitchToFreq('C', 0, INT_MIN); }, 0.0},        // not the least subnormal
    {environments::downward,    [] { return convertPitchToFreq('C', 0, INT_MIN); }, 0.0},
    {environments::flushToZero, [] { return convertPitchToFreq('C', 0, -1030); }, std::ldexp(c0, -1030)},  // subnormal
    {environments::upward,      [] { return convertPitchToFreq('C', 0, -1030); }, std::ldexp(c0, -1030)},
    {environments::traps,       [] { return convertApproxFreqToPitchFreq(DBL_MAX); }, infinity},
    {environments::traps,       [] { return convertPitchToFreq('B', '#', INT_MAX); }, infinity},
    {environments::traps,       [] { return convertPitchToFreq('C', 'b', -1080); }, 0.0},       // rounds to zero
    {environments::traps,       [] { return convertPitchToFreq('C', 0, -1030); }, std::ldexp(c0, -1030)},
};
// clang-format on

TEST(FloatingPointEnvironment, ExactRows) {
    ASSERT_NE(std::fpclassify(std::ldexp(c0, -1030)), FP_NORMAL);  // the row really is subnormal
    for (const Row &row : rows) {
        double got = 0;
        const environments::Outcome outcome = environments::run(row.environment, [&] { got = row.call(); });
        if (!outcome.entered) {
            std::printf("not available here: %s\n", row.environment.name);
            continue;
        }
        EXPECT_EQ(bits(got), bits(row.expected)) << row.environment.name << ": " << got << " for " << row.expected;
        EXPECT_EQ(outcome.raised, 0) << row.environment.name << ": exception flags raised";
    }
}

}  // namespace
