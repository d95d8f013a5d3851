// SPDX-License-Identifier: MIT
// The exported functions as the export list gives them, so that a test of
// every function of a kind cannot miss one the list adds.  Each is also
// held to the header: the declaration must have the list's types.
#pragma once

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <type_traits>

#include "tunepitch.h"

struct ExportedFunction {
    const char *name;
    bool naming;  // returns the text of a name, in a per-thread buffer
};

// NOLINTBEGIN(bugprone-macro-parentheses): parameters is a parenthesised type list
#define TUNEPITCH_FUNCTION(name, returns, parameters)                                    \
  static_assert(std::is_same_v<decltype(&::name), returns(TUNEPITCH_CALL *) parameters>, \
                #name " is not declared as the export list has it");
#include "tunepitch_exports.inc"
#undef TUNEPITCH_FUNCTION
// NOLINTEND(bugprone-macro-parentheses)

inline constexpr ExportedFunction exportedFunctions[] = {
#define TUNEPITCH_FUNCTION(name, returns, parameters) {#name, std::is_same_v<returns, char *>},
#include "tunepitch_exports.inc"
#undef TUNEPITCH_FUNCTION
};

inline constexpr std::size_t namingFunctionCount =
    static_cast<std::size_t>(std::ranges::count_if(exportedFunctions, &ExportedFunction::naming));

inline std::set<std::string> namingFunctionNames() {
    std::set<std::string> names;
    for (const auto &f : exportedFunctions)
        if (f.naming) names.insert(f.name);
    return names;
}

// The functions a test's table names, in each row's `function`.
template <typename Rows>
std::set<std::string> functionsOf(const Rows &rows) {
    std::set<std::string> names;
    for (const auto &row : rows) names.insert(row.function);
    return names;
}
