// SPDX-License-Identifier: MIT
// Helpers shared by the unit tests.
#pragma once

#include <cstring>
#include <string>

#include "tunepitch.h"

// The interface takes char * for text it only reads.
inline char *text(const char *s) { return const_cast<char *>(s); }

// Every name the library writes is at most four characters and a NUL.
inline std::string nameText(const char *p) { return std::string(p, strnlen(p, 5)); }

// A name longer than four characters is written as the failure value.
inline std::string fitted(const std::string &name, const char *failure) { return name.size() <= 4 ? name : failure; }

// What the strict parse reads a name as; letter 0 where it fails.
struct ParseRow {
    const char *input;
    char letter;
    char mod;
    int octave;
};

// clang-format off
inline const ParseRow strictParse[] = {
    {"A4", 'A', 0, 4},
    {"a4", 'A', 0, 4},
    {"A 4", 'A', 0, 4},  // any middle character but '#' and 'b' is natural
    {"Ax4", 'A', 0, 4},
    {"AB4", 'A', 0, 4},
    {"A04", 'A', 0, 4},
    {"A44", 'A', 0, 4},
    {"A\xFF" "4", 'A', 0, 4},
    {"Ab4", 'A', 'b', 4},
    {"a#4", 'A', '#', 4},
    {"g#9", 'G', '#', 9},
    {"C-1", 'C', 0, 1},  // the -1 forms are not read back
    {"C#-1", 0, 0, 0},
    {"H4", 0, 0, 0},  // alphabetic, so it parses; the conversion rejects it
    {"A#", 0, 0, 0},
    {"A", 0, 0, 0},
    {"4A", 0, 0, 0},
    {"", 0, 0, 0},
    {"#4", 0, 0, 0},
    {"A4 ", 0, 0, 0},
    {"A4A4", 0, 0, 0},
    {"A#4x", 0, 0, 0},  // a valid name followed by more text
    {"A4 and a very long tail", 0, 0, 0},
    {"\xC1" "4", 0, 0, 0},
};
// clang-format on
