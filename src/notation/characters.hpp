// SPDX-License-Identifier: MIT
// Character tests shared by every reader of names.
#pragma once

#include <ctype.h>
#include <cctype>

namespace tunepitch {

// The <cctype> functions take the byte as 0..255: a negative char would be
// undefined behaviour, and would give other results where char is unsigned.
inline unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }

#if defined(__GLIBC__)
// What glibc's <ctype.h> expands isalpha and toupper to in C: lookups in
// the calling thread's tables of the current locale.  C++ gets out-of-line
// calls instead, which cost more than the rest of a conversion.
inline bool isAlphabetic(char c) { return ((*__ctype_b_loc())[byteOf(c)] & _ISalpha) != 0; }
inline char upperCase(char c) { return static_cast<char>((*__ctype_toupper_loc())[byteOf(c)]); }
#else
inline bool isAlphabetic(char c) { return std::isalpha(byteOf(c)) != 0; }
inline char upperCase(char c) { return static_cast<char>(std::toupper(byteOf(c))); }
#endif

// The pitch letters A..G.
inline constexpr unsigned letterCount = 7;

// An upper-cased letter as an index from A; 0..6 for the pitch letters A..G.
constexpr unsigned letterIndex(char upperLetter) {
    return static_cast<unsigned>(static_cast<unsigned char>(upperLetter)) - unsigned{'A'};
}

constexpr bool isPitchLetter(char upper) { return letterIndex(upper) < letterCount; }

// The letter test: the upper-cased byte lies in A..G.
inline bool passesLetterTest(char c) { return isPitchLetter(upperCase(c)); }

// Exactly '0'..'9' in every locale.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The lenient modifier test compares the byte as a signed 8-bit value, so
// bytes from 0x80 up pass whatever the signedness of plain char.
constexpr bool passesLenientModifierTest(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x80 || b <= 'b';
}

}  // namespace tunepitch
