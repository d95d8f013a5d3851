// Names as values, the naming table and the one name writer.
#pragma once

#include <cstdint>

namespace tunepitch {

// A name as the caller receives it: NUL-terminated in at most five bytes.
struct Name {
    char text[5];
};

constexpr Name emptyName() { return Name{{0, 0, 0, 0, 0}}; }
constexpr Name errorName() { return Name{{'e', 'r', 'r', 0, 0}}; }

// Octaves beyond one digit, in decimal ("C10", "C-1", "C#-1") as long as
// the whole name fits in four characters; otherwise the empty name.
constexpr Name writeLongName(char letter, char modifier, std::int64_t octave) {
    Name n = emptyName();
    int i = 0;
    n.text[i++] = letter;
    if (modifier != 0) n.text[i++] = modifier;
    const int room = 4 - i;  // 2 or 3 characters for the octave field
    const std::int64_t lowest = room == 3 ? -99 : -9;
    const std::int64_t highest = room == 3 ? 999 : 99;
    if (octave < lowest || octave > highest) return emptyName();
    if (octave < 0) n.text[i++] = '-';
    const int v = static_cast<int>(octave < 0 ? -octave : octave);
    if (v >= 100) n.text[i++] = static_cast<char>('0' + v / 100);
    if (v >= 10) n.text[i++] = static_cast<char>('0' + v / 10 % 10);
    n.text[i] = static_cast<char>('0' + v % 10);
    return n;
}

// Writes letter, modifier (0 for none) and octave.  A name that does not
// fit in four characters comes back empty, and the caller substitutes its
// own failure value.
constexpr Name writeName(char letter, char modifier, std::int64_t octave) {
    if (octave >= 0 && octave <= 9) [[likely]] {
        const char digit = static_cast<char>('0' + octave);
        if (modifier == 0) return Name{{letter, digit, 0, 0, 0}};
        return Name{{letter, modifier, digit, 0, 0}};
    }
    return writeLongName(letter, modifier, octave);
}

constexpr Name orError(Name n) { return n.text[0] == 0 ? errorName() : n; }

// How the library names semitone 0..11 above C: sharps only.
struct NoteName {
    char letter;
    char modifier;  // 0 or '#'
};

inline constexpr NoteName namingTable[12] = {
    {'C', 0}, {'C', '#'}, {'D', 0}, {'D', '#'}, {'E', 0}, {'F', 0},
    {'F', '#'}, {'G', 0}, {'G', '#'}, {'A', 0}, {'A', '#'}, {'B', 0},
};

constexpr Name writeName(NoteName note, std::int64_t octave) {
    return writeName(note.letter, note.modifier, octave);
}

}  // namespace tunepitch
