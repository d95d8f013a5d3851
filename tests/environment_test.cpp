// SPDX-License-Identifier: MIT
// Results that a host's floating-point environment must not change: the
// out-of-range and subnormal frequencies, which a multiplication would
// round by the current mode, flush, or trap on.
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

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
    const char *what;  // the call, for the test's name
    double (*call)();
    double expected;  // worked out in the default environment
};

constexpr double infinity = std::numeric_limits<double>::infinity();
// The C0 of the frequency table, 16.3516 as a float, at octave -1030.
const double c0 = static_cast<double>(16.3516f);

// clang-format off
const Row rows[] = {
    {environments::upward,      "C_OctaveIntMax",        [] { return convertPitchToFreq('C', 0, INT_MAX); }, infinity},
    {environments::downward,    "C_OctaveIntMax",        [] { return convertPitchToFreq('C', 0, INT_MAX); }, infinity},   // not DBL_MAX
    {environments::towardZero,  "C_OctaveIntMax",        [] { return convertPitchToFreq('C', 0, INT_MAX); }, infinity},
    {environments::upward,      "C_OctaveIntMin",        [] { return convertPitchToFreq('C', 0, INT_MIN); }, 0.0},        // not the least subnormal
    {environments::downward,    "C_OctaveIntMin",        [] { return convertPitchToFreq('C', 0, INT_MIN); }, 0.0},
    {environments::flushToZero, "C_OctaveMinus1030",     [] { return convertPitchToFreq('C', 0, -1030); }, std::ldexp(c0, -1030)},  // subnormal
    {environments::upward,      "C_OctaveMinus1030",     [] { return convertPitchToFreq('C', 0, -1030); }, std::ldexp(c0, -1030)},
    {environments::traps,       "Snap_DblMax",           [] { return convertApproxFreqToPitchFreq(DBL_MAX); }, infinity},
    {environments::traps,       "BSharp_OctaveIntMax",   [] { return convertPitchToFreq('B', '#', INT_MAX); }, infinity},
    {environments::traps,       "CFlat_OctaveMinus1080", [] { return convertPitchToFreq('C', 'b', -1080); }, 0.0},       // rounds to zero
    {environments::traps,       "C_OctaveMinus1030",     [] { return convertPitchToFreq('C', 0, -1030); }, std::ldexp(c0, -1030)},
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

void PrintTo(const Row &row, std::ostream *out) { *out << row.environment.name << ", " << row.what; }

// Named by the environment's first words and the call, such as
// RoundUpward_C_OctaveIntMax, rather than by the row's bytes.
std::string rowName(const testing::TestParamInfo<Row> &info) {
    std::string name;
    bool wordStart = true;
    for (const char *c = info.param.environment.name; *c != '\0' && *c != ','; ++c) {
        if (*c == ' ') {
            wordStart = true;
        } else {
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            wordStart = false;
        }
    }
    return name + "_" + info.param.what;
}

INSTANTIATE_TEST_SUITE_P(Rows, FloatingPointEnvironment, testing::ValuesIn(rows), rowName);

}  // namespace
