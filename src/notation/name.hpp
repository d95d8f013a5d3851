// SPDX-License-Identifier: MIT
// Names as values, the naming table and the one name writer.
#pragma once

#include <cstdint>

#include "notation/pitch.hpp"

namespace tunepitch {

// The longest name, without its NUL ("C#-1", "A10"), and the highest
// octave that a single digit writes.
inline constexpr int maxNameLength = 4;
inline constexpr int highestOneDigitOctave = 9;

// A name as the caller receives it, NUL-terminated in at most five bytes,
// held as one word: character i is byte i counted from the least
// significant, so a name is built and handed out with a few register
// operations.
struct Name {
    std::uint64_t word;

    constexpr char operator[](int i) const { return static_cast<char>(word >> (8 * i)); }
};

constexpr std::uint64_t byteAt(char c, int i) { return std::uint64_t{static_cast<unsigned char>(c)} << (8 * i); }

constexpr Name emptyName() { return Name{0}; }
constexpr Name errorName() { return Name{byteAt('e', 0) | byteAt('r', 1) | byteAt('r', 2)}; }

// Where the octave starts in a name: after the letter and the modifier, if
// there is one.
constexpr int octavePosition(char modifier) { return modifier != 0 ? 2 : 1; }

// An octave in decimal, as the characters of a word and their number.
struct OctaveField {
    std::uint64_t word;
    int length;  // longer than any name for an octave too long to write
};

inline constexpr OctaveField tooLong{0, maxNameLength + 1};

constexpr OctaveField decimalOctave(std::int64_t octave) {
    const bool negative = octave < 0;
    const std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(octave) : static_cast<std::uint64_t>(octave);
    if (v > 999) return tooLong;
    const unsigned u = static_cast<unsigned>(v);
    const unsigned hundreds = '0' + u / 100, tens = '0' + u / 10 % 10, ones = '0' + u % 10;
    OctaveField f = u >= 100  ? OctaveField{hundreds | tens << 8 | ones << 16, 3}
                    : u >= 10 ? OctaveField{tens | ones << 8, 2}
                              : OctaveField{ones, 1};
    if (negative) f = {'-' | f.word << 8, f.length + 1};
    return f;
}

// Octaves beyond one digit, in decimal ("C10", "C-1", "C#-1") as long as
// the whole name fits in four characters; otherwise the empty name.
constexpr Name writeLongName(char letter, char modifier, std::int64_t octave) {
    const int at = octavePosition(modifier);
    const OctaveField field = decimalOctave(octave);
    if (at + field.length > maxNameLength) return emptyName();
    return Name{byteAt(letter, 0) | byteAt(modifier, 1) | field.word << (8 * at)};
}

// Writes letter, modifier (0 for none) and octave.  A name that does not
// fit in four characters comes back empty, and the caller substitutes its
// own failure value.
constexpr Name writeName(char letter, char modifier, std::int64_t octave) {
    if (octave >= 0 && octave <= highestOneDigitOctave) [[likely]] {
        const char digit = static_cast<char>('0' + octave);
        const std::uint64_t prefix = byteAt(letter, 0) | byteAt(modifier, 1);
        return Name{prefix | byteAt(digit, octavePosition(modifier))};
    }
    return writeLongName(letter, modifier, octave);
}

constexpr Name orError(Name n) { return n.word == 0 ? errorName() : n; }

// How the library names semitone 0..11 above C: sharps only.
struct NoteName {
    char letter;
    char modifier;  // 0 or '#'
};

inline constexpr NoteName namingTable[semitonesPerOctave] = {
    {'C', 0},   {'C', '#'}, {'D', 0},   {'D', '#'}, {'E', 0},   {'F', 0},
    {'F', '#'}, {'G', 0},   {'G', '#'}, {'A', 0},   {'A', '#'}, {'B', 0},
};

constexpr Name writeName(NoteName note, std::int64_t octave) { return writeName(note.letter, note.modifier, octave); }

}  // namespace tunepitch
