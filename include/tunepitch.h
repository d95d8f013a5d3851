/* SPDX-License-Identifier: MIT */
/*
 * tunepitch: musical pitch conversions for a tuner.
 *
 * Notation
 *   A pitch name is a letter 'A'..'G' (either case on input, capital on
 *   output), an optional modifier ('#' sharp, 'b' flat; lower-case b only)
 *   and an octave.  Middle C is C4 and MIDI note 60.  A MIDI-pitch name
 *   numbers every octave one higher: MIDI note 60 is C5, MIDI note 0 is C0.
 *   Names written by the library use sharps only and always carry a capital
 *   letter.  An octave outside 0..9 is written in decimal ("C10", "C-1",
 *   "C#-1") when the whole name fits in four characters; a name that would
 *   not fit is the function's failure value.
 *
 * Arguments
 *   `mod` is 0 or ' ' (natural), '#' (sharp) or 'b' (flat).  A null
 *   `inString` is read as empty text.  Text arguments are only read and
 *   never kept after the call.
 *
 * Locale
 *   Letters are classified and upper-cased with isalpha and toupper in the
 *   calling thread's current locale (uselocale, else the global locale set
 *   by setlocale): in the default "C" locale that is plain ASCII, and a
 *   locale in which some other byte upper-cases to 'A'..'G' lets that byte
 *   stand for the letter.  Digits are '0'..'9' in every locale.
 *
 * Returned text
 *   Each function returning `char *` owns one 5-byte buffer per thread.  The
 *   text in it (NUL-terminated, at most four characters) stays valid until
 *   the same function is called again on the same thread, or the thread
 *   ends.  Copy what you keep; never free it.  Other functions and other
 *   threads never touch it.  A signal handler runs on the thread it
 *   interrupted and shares that thread's buffers: if it calls the naming
 *   function it interrupted, that call may return the handler's text.
 *
 * Threads, signals and failures
 *   Every function may be called from any thread at any time, the first
 *   call on a thread included; there is no setup, no shared writable state
 *   and no locking.  No call allocates memory, so every function is
 *   async-signal-safe: with glibc the buffers are in the static
 *   thread-local storage that the loader sets up with the thread, or at
 *   dlopen, and musl sets a thread's storage up when it starts.  On
 *   Windows the buffers are in the DLL's native thread-local storage, which
 *   the system sets up with the thread: a first call takes no heap.  (On
 *   macOS the platform's thread-local storage may allocate a thread's
 *   buffers, once, on its first naming call.)
 *   Failures are reported only by each function's failure value; nothing
 *   aborts, throws or logs.
 *
 * Floating-point environment
 *   Results do not depend on the calling thread's floating-point
 *   environment: the same bits under every rounding mode, with
 *   flush-to-zero and denormals-are-zero, and with traps enabled.  No call
 *   raises the invalid, divide-by-zero, overflow or underflow exception
 *   (inexact may be raised).  Out-of-range and subnormal frequencies are
 *   built from bit patterns, rounded to nearest, ties to even, as ldexp
 *   gives them in the default environment.
 */
#ifndef TUNEPITCH_H
#define TUNEPITCH_H

#include "tunepitch_version.h" /* TUNEPITCH_VERSION_MAJOR, _MINOR, _PATCH */

/* TUNEPITCH_STATIC: the library is linked in as a static library, which
 * the build defines for its users; nothing is imported or exported then. */
#if defined(TUNEPITCH_STATIC)
#  define TUNEPITCH_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(TUNEPITCH_BUILDING)
#    define TUNEPITCH_API __declspec(dllexport)
#  else
#    define TUNEPITCH_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__) || defined(__clang__)
#  define TUNEPITCH_API __attribute__((visibility("default")))
#else
#  define TUNEPITCH_API
#endif

/* The calling convention, stated so that a Windows host compiled with
 * another default (/Gz, /Gr) still calls these as the library defines them. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  define TUNEPITCH_CALL __cdecl
#else
#  define TUNEPITCH_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The interface version: 1.0, always. */
TUNEPITCH_API float TUNEPITCH_CALL getTunerBundleVersionNumber(void);

/*
 * Frequency in hertz of a pitch name in pitch numbering.
 * Grammar (strict): exactly two characters, an alphabetic character and a
 * digit ("A4"), or exactly three, an alphabetic character, a modifier and a
 * digit.  In the three-character form '#' is sharp, 'b' flat and any other
 * middle character natural ("A 4", "Ax4", "A44" are A4).  The "-1" forms are
 * not read back: "C-1" is C1, "C#-1" fails.
 * Returns convertPitchToFreq() of the name, or 0.0 when the text does not
 * parse or its letter is not A..G.
 */
TUNEPITCH_API double TUNEPITCH_CALL convertPitchStringToFreq(char *inString);

/*
 * Equal-tempered frequency in hertz: C0 = 16.3516 Hz (taken as a float)
 * times a six-decimal semitone ratio, times 2 to the power `octave` for
 * every int (so C-1 is half of C0; large octaves give +infinity, very
 * negative ones 0.0).  A4 is 440.0001201099854, C4 261.6256103515625.
 * Returns 0.0 when `pitchClass` (either case) is not A..G or `mod` is not
 * 0, ' ', '#' or 'b'.
 */
TUNEPITCH_API double TUNEPITCH_CALL convertPitchToFreq(char pitchClass, char mod, int octave);

/*
 * Frequency of the equal-tempered pitch nearest to a measured frequency:
 * 441.3 gives 440.0.  Returns 0.0 for no pitch: below 15.89273 Hz, zero,
 * negative, NaN, +infinity, and a frequency that falls exactly on a
 * boundary between two pitches.  A very large frequency may give
 * +infinity.
 */
TUNEPITCH_API double TUNEPITCH_CALL convertApproxFreqToPitchFreq(double frequency);

/*
 * Name, in pitch numbering and with sharps only, of the pitch nearest to a
 * measured frequency: 441.3 gives "A4", 466.16 "A#4", 261.0 "C4".
 * Returns the empty name ("") where convertApproxFreqToPitchFreq() has no
 * pitch, and where the octave needs more than the name's four characters.
 * Text: this function's per-thread buffer, valid until its next call on the
 * same thread.
 */
TUNEPITCH_API char *TUNEPITCH_CALL convertApproxFreqToPitchString(double frequency);

/*
 * MIDI note number of a pitch name, read by the strict grammar of
 * convertPitchStringToFreq(): "C4" gives 60, "A4" 69, "C-1" 24 (read as
 * C1).  Returns 0 when the text does not parse or its letter is not A..G.
 */
TUNEPITCH_API int TUNEPITCH_CALL convertPitchStringToMidiNote(char *inString);

/*
 * MIDI note number 12 * (octave + 1) + semitone of a pitch ("B#3" is 60,
 * "Cb4" 59); octaves below -1 give negative numbers.  Returns 0 when
 * `pitchClass` is not A..G, `mod` is not 0, ' ', '#' or 'b', or the number
 * does not fit in an int.  0 is also C-1.
 */
TUNEPITCH_API int TUNEPITCH_CALL convertPitchToMidiNote(char pitchClass, char mod, int octave);

/*
 * Pitch name of a MIDI note: 60 gives "C4", 61 "C#4", 0 "C-1", 1 "C#-1",
 * 132 "C10".  Returns "err" for a negative note and where the name would
 * exceed four characters.  Text: this function's per-thread buffer, valid
 * until its next call on the same thread.
 */
TUNEPITCH_API char *TUNEPITCH_CALL convertMidiNoteToPitchString(int midiNote);

/*
 * MIDI-pitch name of a MIDI note: 60 gives "C5", 0 "C0", 127 "G10".
 * Returns "err" for a negative note and where the name would exceed four
 * characters.  Text: this function's per-thread buffer, valid until its
 * next call on the same thread.
 */
TUNEPITCH_API char *TUNEPITCH_CALL convertMidiNoteToMidiPitchString(int midiNote);

/*
 * MIDI-pitch name (octave + 1) of a pitch in pitch numbering: 'A', 0, 4
 * gives "A5", 'B', 'b', 3 "Bb4", 'C', 0, -1 "C0".  The modifier is written
 * as given.  Returns "err" for a letter not A..G, a `mod` not 0, ' ', '#'
 * or 'b', and where the name would exceed four characters.  Text: this
 * function's per-thread buffer, valid until its next call on the same
 * thread.
 */
TUNEPITCH_API char *TUNEPITCH_CALL convertPitchToMidiPitch(char pitchClass, char mod, int octave);

/*
 * Pitch name (octave - 1) of a pitch in MIDI-pitch numbering: 'A', 0, 5
 * gives "A4"; every octave at or below 0 is written as -1 ("C-1",
 * "C#-1").  Returns "err" for a letter not A..G, a `mod` not 0, ' ', '#' or
 * 'b', and where the name would exceed four characters.  Text: this
 * function's per-thread buffer, valid until its next call on the same
 * thread.
 */
TUNEPITCH_API char *TUNEPITCH_CALL convertMidiPitchToPitch(char pitchClass, char mod, int octave);

/*
 * Rewrites a pitch name in MIDI-pitch numbering: "A4" gives "A5", "a#4"
 * "A#5", "A9" "A10".  Grammar (lenient): a letter A..G (either case), then
 * either a digit, or a middle character and a digit.  The middle character
 * is copied unchanged if, as a signed 8-bit value, it is at most 'b'
 * (0x62): '#', 'b', a space, digits, capitals, punctuation and bytes from
 * 0x80 up pass ("A 4" gives "A 5", "C-1" gives "C-2").  Returns "err" for
 * anything else (any length but 2 or 3, "Ac4", "A#x", "C#-1") and where the
 * name would exceed four characters.  Text: this function's per-thread
 * buffer, valid until its next call on the same thread.
 */
TUNEPITCH_API char *TUNEPITCH_CALL convertPitchStringToMidiPitchString(char *inString);

/*
 * Upper-case letter of a name: the first character, upper-cased, when it is
 * A..G ("a4" gives 'A'; the length is not looked at).  Returns '0' (the
 * digit zero) otherwise.
 */
TUNEPITCH_API char TUNEPITCH_CALL pitchClassFromPitchString(char *inString);

/*
 * Middle character of a three-character name whose first character is a
 * letter A..G, when it passes the lenient test of
 * convertPitchStringToMidiPitchString(): "A#4" gives '#', "A 4" ' ', "AB4"
 * 'B', "C-1" '-'.  Returns '0' (the digit zero) otherwise, also for every
 * two-character name.
 */
TUNEPITCH_API char TUNEPITCH_CALL modifierFromPitchString(char *inString);

/*
 * Octave digit of a two- or three-character name whose first character is
 * a letter A..G: "A#4" gives 4, "C-1" 1.  Returns 0 otherwise, which is
 * also octave 0.
 */
TUNEPITCH_API int TUNEPITCH_CALL octaveFromPitchString(char *inString);

#ifdef __cplusplus
}
#endif

#endif /* TUNEPITCH_H */
