// SPDX-License-Identifier: MIT
// What must hold for every input of every function, checked through the
// public interface only.  Shared by the exhaustive sweep and the fuzzer.
// Each check returns nullptr when everything holds, or what broke.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tunepitch.h"

namespace invariants {

using Fault = const char *;

// Each check adds a hash of every result it saw to a digest.  The sum does
// not depend on the order of inputs, so two sweeps in different orders, or
// in different builds, must give the same digest.
inline std::uint64_t mixed(std::uint64_t h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9u;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebu;
    return h ^ (h >> 31);
}

struct Hash {
    std::uint64_t h = 0x243f6a8885a308d3u;
    Hash &add(std::uint64_t v) {
        h = mixed(h ^ v);
        return *this;
    }
    // Characters as bytes, so that signed and unsigned char builds agree.
    Hash &add(char c) { return add(static_cast<std::uint64_t>(static_cast<unsigned char>(c))); }
    // Every NaN as one value: an x87 build quiets a signaling NaN as it
    // passes it on, and the library returns no NaN to tell apart.
    Hash &add(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const bool nan = (bits & 0x7fffffffffffffffu) > 0x7ff0000000000000u;
        return add(nan ? std::uint64_t{0x7ff8000000000000u} : bits);
    }
    Hash &add(const char *text) {
        for (std::size_t i = 0; i < 5 && text[i] != 0; ++i) add(text[i]);
        return add(std::uint64_t{0x100});
    }
};

inline bool terminated(const char *p) { return p != nullptr && strnlen(p, 5) < 5; }
inline bool isText(const char *p, const char *expected) { return terminated(p) && std::strcmp(p, expected) == 0; }
inline bool isCapitalPitchLetter(char c) { return c >= 'A' && c <= 'G'; }
inline bool digit(char c) { return c >= '0' && c <= '9'; }
inline char upperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A name as the library writes it: a capital A..G, '#' or 'b' when
// `modifiers` allows it, and the octave in decimal with no leading zero.
struct Written {
    bool valid;
    char letter;
    char modifier;  // 0 for natural
    long octave;
};

inline Written readWritten(const char *p, bool flats) {
    Written w{false, 0, 0, 0};
    if (!terminated(p) || !isCapitalPitchLetter(p[0])) return w;
    w.letter = p[0];
    int i = 1;
    if (p[i] == '#' || (flats && p[i] == 'b')) w.modifier = p[i++];
    const bool negative = p[i] == '-';
    i += negative;
    if (!digit(p[i]) || (p[i] == '0' && (negative || p[i + 1] != 0))) return w;
    for (; digit(p[i]); ++i) w.octave = w.octave * 10 + (p[i] - '0');
    if (p[i] != 0) return w;
    w.octave = negative ? -w.octave : w.octave;
    w.valid = true;
    return w;
}

// The number of characters a written name needs.
inline int nameLength(char modifier, long long octave) {
    int length = 1 + (modifier != 0) + (octave < 0);
    for (long long v = octave < 0 ? -octave : octave; v >= 10; v /= 10) ++length;
    return length + 1;
}

// A name that must be `letter`, `modifier`, `octave` when it fits in four
// characters, and `failure` otherwise.
inline bool isName(const char *p, char letter, char modifier, long long octave, const char *failure) {
    if (nameLength(modifier, octave) > 4) return isText(p, failure);
    const Written w = readWritten(p, true);
    return w.valid && w.letter == letter && w.modifier == modifier && w.octave == octave;
}

// The six functions that read text.  `length` is the text's length (the
// sweep and the fuzzer know it).
inline Fault checkText(char *s, std::size_t length, std::uint64_t &digest) {
    const double freq = convertPitchStringToFreq(s);
    const int midi = convertPitchStringToMidiNote(s);
    const char letter = pitchClassFromPitchString(s);
    const char modifier = modifierFromPitchString(s);
    const int octave = octaveFromPitchString(s);
    char *renamed = convertPitchStringToMidiPitchString(s);
    if (!terminated(renamed)) return "MIDI-pitch name not terminated";
    Hash h;
    h.add(std::uint64_t{length});
    for (std::size_t i = 0; i < length && i < 4; ++i) h.add(s[i]);
    digest += h.add(freq)
                  .add(static_cast<std::uint64_t>(midi))
                  .add(letter)
                  .add(modifier)
                  .add(static_cast<std::uint64_t>(octave))
                  .add(renamed)
                  .h;

    const char c0 = length > 0 ? s[0] : 0, c1 = length > 1 ? s[1] : 0, c2 = length > 2 ? s[2] : 0;

    // The strict grammar: the frequency and MIDI note of a name are those of
    // the triple it reads as.
    const bool alpha = (c0 >= 'a' && c0 <= 'z') || (c0 >= 'A' && c0 <= 'Z');
    const bool strictParses = alpha && ((length == 2 && digit(c1)) || (length == 3 && digit(c2)));
    const char strictMod = length == 3 && (c1 == '#' || c1 == 'b') ? c1 : 0;
    const int strictOctave = length == 2 ? c1 - '0' : c2 - '0';
    if (freq != (strictParses ? convertPitchToFreq(c0, strictMod, strictOctave) : 0.0)) return "frequency of a name";
    if (midi != (strictParses ? convertPitchToMidiNote(c0, strictMod, strictOctave) : 0)) return "MIDI note of a name";

    // The fields.
    const bool letterOk = isCapitalPitchLetter(upperOf(c0));
    if (letter != (letterOk ? upperOf(c0) : '0')) return "letter field";
    if (octave < 0 || octave > 9) return "octave field range";
    const char lastChar = length == 2 ? c1 : c2;
    const bool octaveOk = letterOk && (length == 2 || length == 3) && digit(lastChar);
    if (octave != (octaveOk ? lastChar - '0' : 0)) return "octave field";
    const unsigned char middle = static_cast<unsigned char>(c1);
    const bool middlePasses = middle >= 0x80 || middle <= 'b';
    if (modifier != (letterOk && length == 3 && middlePasses ? c1 : '0')) return "modifier field";
    if ((freq != 0.0) != (strictParses && letterOk)) return "frequency and letter field disagree";

    // The lenient rewrite in MIDI-pitch numbering is the fields put back
    // together, one octave up.
    const bool renames = octaveOk && (length == 2 || middlePasses);
    if (!renames) return isText(renamed, "err") ? nullptr : "MIDI-pitch name should be err";
    char expected[6] = {letter, 0, 0, 0, 0, 0};
    int i = 1;
    if (length == 3) expected[i++] = c1;
    if (octave == 9) expected[i++] = '1';
    expected[i] = static_cast<char>(octave == 9 ? '0' : '0' + octave + 1);
    return isText(renamed, expected) ? nullptr : "MIDI-pitch name";
}

// The four functions that take a triple.
inline Fault checkTriple(char pitchClass, char mod, int octave, std::uint64_t &digest) {
    const double base = convertPitchToFreq(pitchClass, mod, 0);
    const bool valid = base != 0.0;
    const char letter = upperOf(pitchClass);  // the default locale
    const char writtenMod = mod == '#' || mod == 'b' ? mod : 0;
    if (valid != (isCapitalPitchLetter(letter) && (mod == 0 || mod == ' ' || writtenMod != 0)))
        return "validity of a triple";
    if (!(base > 0.0 && base < 33.0) && valid) return "octave-0 frequency";

    const double freq = convertPitchToFreq(pitchClass, mod, octave);
    // Every octave beyond 4096 either way over- or underflows alike; newlib's
    // ldexp gets the largest ones wrong, its own exponent sum overflowing.
    const int scale = std::clamp(octave, -4096, 4096);
    if (freq != (valid ? std::ldexp(base, scale) : 0.0)) return "frequency of a triple";

    const int midi = convertPitchToMidiNote(pitchClass, mod, octave);
    const long long offset = convertPitchToMidiNote(pitchClass, mod, -1);  // C-1 is note 0
    const long long note = 12 * (static_cast<long long>(octave) + 1) + offset;
    const bool fits = note >= INT32_MIN && note <= INT32_MAX;
    if (midi != (valid && fits ? note : 0)) return "MIDI note of a triple";
    if (valid && (offset < -1 || offset > 12)) return "semitone offset";

    // Enharmonic spellings sound the same: the note's own name has this
    // pitch's frequency exactly.
    if (valid && midi >= 0 && octave >= -1 && octave <= 1000) {
        const Written w = readWritten(convertMidiNoteToPitchString(midi), false);
        if (w.valid && convertPitchToFreq(w.letter, w.modifier, static_cast<int>(w.octave)) != freq)
            return "enharmonic frequency";
    }

    const char *up = convertPitchToMidiPitch(pitchClass, mod, octave);
    const char *down = convertMidiPitchToPitch(pitchClass, mod, octave);
    if (!terminated(up) || !terminated(down)) return "renamed triple not terminated";
    digest += Hash{}
                  .add(pitchClass)
                  .add(mod)
                  .add(static_cast<std::uint64_t>(octave))
                  .add(freq)
                  .add(static_cast<std::uint64_t>(midi))
                  .add(up)
                  .add(down)
                  .h;
    if (!valid) return isText(up, "err") && isText(down, "err") ? nullptr : "invalid triple should be err";
    if (!isName(up, letter, writtenMod, static_cast<long long>(octave) + 1, "err"))
        return "MIDI-pitch name of a triple";
    if (!isName(down, letter, writtenMod, octave <= 0 ? -1 : static_cast<long long>(octave) - 1, "err"))
        return "pitch name of a triple";
    return nullptr;
}

// The two functions that name a MIDI note: each name is of that note, in
// its numbering, or "err" where the note is negative or the name too long.
inline Fault checkMidiNote(int midiNote, std::uint64_t &digest) {
    // Whether the note is sharp, from the same semitone in octave 0.
    const char sharp =
        midiNote >= 0 ? readWritten(convertMidiNoteToPitchString(midiNote % 12 + 12), false).modifier : 0;
    const char *pitch = convertMidiNoteToPitchString(midiNote);
    const char *midiPitch = convertMidiNoteToMidiPitchString(midiNote);
    if (!terminated(pitch) || !terminated(midiPitch)) return "name of a MIDI note not terminated";
    digest += Hash{}.add(static_cast<std::uint64_t>(midiNote)).add(pitch).add(midiPitch).h;
    if (midiNote < 0) return isText(pitch, "err") && isText(midiPitch, "err") ? nullptr : "negative note named";
    const long long pitchOctave = midiNote / 12 - 1;
    for (const auto &[p, octave] : {std::pair{pitch, pitchOctave}, std::pair{midiPitch, pitchOctave + 1}}) {
        const Written w = readWritten(p, false);
        if (w.valid) {
            const int asPitch = static_cast<int>(pitchOctave);
            if (w.octave != octave || convertPitchToMidiNote(w.letter, w.modifier, asPitch) != midiNote)
                return "name of another note";
        } else if (!isText(p, "err") || nameLength(sharp, octave) <= 4) {
            return "MIDI note not named";
        }
    }
    return nullptr;
}

// The two snapping functions: name and frequency agree, the name's pitch is
// the one snapped to, and it lies within about half a semitone.
inline Fault checkFrequency(double frequency, std::uint64_t &digest) {
    const double pitch = convertApproxFreqToPitchFreq(frequency);
    const char *name = convertApproxFreqToPitchString(frequency);
    if (!terminated(name)) return "snapped name not terminated";
    digest += Hash{}.add(frequency).add(pitch).add(name).h;
    if (!(pitch >= 0.0)) return "snapped frequency negative or NaN";
    if (name[0] == 0) {
        // No pitch, or one whose octave (100 or more) does not fit the name.
        return pitch == 0.0 || pitch >= 0x1p100 ? nullptr : "frequency without a name";
    }
    if (pitch == 0.0) return "name without a frequency";
    const Written w = readWritten(name, false);
    if (!w.valid || w.octave < 0) return "snapped name form";
    if (std::isinf(pitch)) return nullptr;
    const double named = convertPitchToFreq(w.letter, w.modifier, static_cast<int>(w.octave));
    if (std::fabs(std::log2(pitch / named)) > 1e-5) return "snapped frequency is not the named pitch";
    if (std::fabs(1200 * std::log2(frequency / pitch)) > 51.0) return "snapped more than half a semitone away";
    return nullptr;
}

}  // namespace invariants
