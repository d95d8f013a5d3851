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

class FloatingPointEnvironment : public testing::TestWithParam<Row> {};

// Each row in its environment; a row whose environment this processor or
// C library cannot set up is skipped, and says so.
TEST_P(FloatingPointEnvironment, ExactRow) {
    const Row &row = GetParam();
    ASSERT_NE(std::fpclassify(std::ldexp(c0, -1030)), FP_NORMAL);  // the subnormal rows really are subnormal
    double got = 0;
    const environments::Outcome outcome = environments::run(row.environment, [&] { got = row.call(); });
    if (!outcome.entered) GTEST_SKIP() << "not available here: " << row.environment.name;
    EXPECT_EQ(bits(got), bits(row.expected)) << row.environment.name << ": " << got << " for " << row.expected;
    EXPECT_EQ(outcome.raised, 0) << row.environment.name << ": exception flags raised";
}

INSTANTIATE_TEST_SUITE_P(Rows, FloatingPointEnvironment, testing::ValuesIn(rows));

}  // namespace
