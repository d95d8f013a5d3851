/* SPDX-License-Identifier: MIT */
/*
 * Instruments, tunings, targets and temperaments: what a note is tuned
 * against.  Pure functions over structs the caller owns: nothing here
 * allocates, locks, does I/O or keeps state (the only globals are const
 * tables), so every function may be called from any thread at any time;
 * those marked real-time also from an audio thread, as they do no system
 * call either.  Notes are MIDI numbers (A4 = 69, middle C = 60) and pitch
 * classes 0 to 11 from C; a reference `a4` in Hz is any positive finite
 * value.  Pointers must be valid where no NULL is said to be taken.
 */
#ifndef TUNEPITCH_TUNING_H
#define TUNEPITCH_TUNING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Strings (or courses) of a tuning, and semitones a capo may add. */
#define TUNEPITCH_TUNING_MAX_STRINGS 12
#define TUNEPITCH_TUNING_MAX_CAPO 12

/* A tuning's open strings, written as players list them, from the
 * thickest string: notes[i] is string number count - i, so the last
 * written is string 1.  A re-entrant ukulele (G4 C4 E4 A4) counts its
 * high G, written first, as string 4, and a five-string banjo its short
 * drone string g4 as string 5: players number strings by place, not
 * pitch.  A mandolin's paired courses count as one string each. */
typedef struct {
    int count;
    int notes[TUNEPITCH_TUNING_MAX_STRINGS];
} TunepitchTuning;

/* An entry of the table of instruments and their tunings.  Names are
 * lower case with hyphens ("guitar", "drop-d"); an instrument's tunings
 * are adjacent and its first is its usual one. */
typedef struct {
    const char *instrument;
    const char *tuning;
    TunepitchTuning strings;
} TunepitchTuningPreset;

/* Entries of the table, and entry `index` (NULL from the count up).  The
 * table is static: pointers stay valid for the program's life. */
size_t tunepitchTuningPresetCount(void);
const TunepitchTuningPreset *tunepitchTuningPreset(size_t index);

/* The entry with this instrument and tuning name (exact, case-sensitive),
 * or the instrument's first tuning when `tuning` is NULL; NULL when there
 * is none or `instrument` is NULL. */
const TunepitchTuningPreset *tunepitchTuningFind(const char *instrument, const char *tuning);

/* A note's name: a letter A to G in either case, at most one '#' or 'b',
 * and an octave from -1 (middle C is C4), read from `text` up to the
 * first byte that cannot continue it.  Returns the bytes read and writes
 * the MIDI number (0 to 127) to *midi; returns 0, writing nothing, when
 * the name is malformed or its note lies outside MIDI (B#9 is 132). */
size_t tunepitchNoteParse(const char *text, int *midi);

/* A key's pitch class: the whole of `text` is a letter with at most one
 * '#' or 'b' ("C", "f#", "Bb").  Returns 0 to 11, or -1 for anything
 * else (NULL included). */
int tunepitchKeyParse(const char *text);

/* A tuning written as notes, thickest string first ("C2 G2 C3 G3 C4 E4"),
 * separated by spaces, tabs or commas.  Read without the library, so the
 * octave -1 and octaves beyond 9 parse too.  Returns 1 and fills *out,
 * or 0 with *errorAt (when not NULL) the byte offset of the first note
 * that is malformed or one too many (more than MAX_STRINGS), or the
 * length for a text with no note; *out is then unchanged. */
int tunepitchTuningParse(const char *text, TunepitchTuning *out, size_t *errorAt);

/* Raises every string by a capo at `fret` (0 to MAX_CAPO semitones).  A
 * banjo's fifth string goes up as much too: players raise it with its
 * own spike or capo.  Returns 0, changing nothing, for a fret out of
 * range or a string that would leave MIDI. */
int tunepitchTuningCapo(TunepitchTuning *tuning, int fret);

/* Cents from equal temperament for each pitch class, C first.  A is 0 in
 * every one made here, so A4 sounds at the reference. */
typedef struct {
    double cents[12];
} TunepitchTemperament;

typedef enum {
    TUNEPITCH_EQUAL,
    TUNEPITCH_JUST,        /* 1 16/15 9/8 6/5 5/4 4/3 45/32 3/2 8/5 5/3 9/5 15/8 from the key */
    TUNEPITCH_PYTHAGOREAN, /* pure fifths from the key's minor third to its augmented fifth */
    TUNEPITCH_MEANTONE,    /* the same chain, fifths a quarter syntonic comma narrow */
    TUNEPITCH_WERCKMEISTER3,
    TUNEPITCH_KIRNBERGER3,
    TUNEPITCH_VALLOTTI,
    TUNEPITCH_YOUNG, /* Young's second (1799): Vallotti a fifth higher */
    TUNEPITCH_TEMPERAMENT_COUNT
} TunepitchTemperamentKind;

/* A kind's name ("equal", "just", "pythagorean", "meantone",
 * "werckmeister3", "kirnberger3", "vallotti", "young"), NULL out of
 * range; and the kind of a name (exact), -1 for none. */
const char *tunepitchTemperamentName(int kind);
int tunepitchTemperamentFind(const char *name);

/* The temperament of `kind` in `key` (a pitch class: the tonic of just
 * major; the note that stands where C does in the other tables, which
 * are stated in C).  Equal has no key and takes any.  Returns 0, leaving
 * *out unchanged, for an unknown kind or a key outside 0 to 11. */
int tunepitchTemperamentMake(int kind, int key, TunepitchTemperament *out);

/* The frequency of MIDI note `midi` (0 to 127) in `temperament` (NULL for
 * equal) at the reference `a4`; 0 for a bad note or reference.
 * Real-time. */
double tunepitchTemperamentHz(const TunepitchTemperament *temperament, double a4, int midi);

/* Cents from `targetHz` to `hz` (positive when `hz` is sharp of it).
 * Returns 1 and writes *cents for a target one octave away or nearer
 * (-1200 to +1200 c); 0, writing nothing, beyond that or for a frequency
 * that is not positive and finite.  Real-time. */
int tunepitchTargetCents(double targetHz, double hz, double *cents);

/* String mode's reading: the string nearest the sounding pitch. */
typedef struct {
    int string;      /* as players count: 1 for the last written */
    int note;        /* its target, MIDI */
    double targetHz; /* in the temperament at the reference */
    double cents;    /* against the target, however far */
} TunepitchStringReading;

/* The string whose target lies fewest cents from `hz`: a string 80 c flat
 * is still its string, reading -80.  Of strings as near (tuned alike, or
 * halfway between two, within 1e-9 c), the lowest number.  `temperament`
 * NULL is equal.  Returns 1 and fills *out; 0, writing nothing, for an
 * empty tuning, a note outside MIDI, or a frequency or reference that is
 * not positive and finite.  Real-time. */
int tunepitchTuningNearest(const TunepitchTuning *tuning, const TunepitchTemperament *temperament, double a4, double hz,
                           TunepitchStringReading *out);

/* Scala files.  A scale holds at most MAX_DEGREES notes (its degrees
 * above 1/1, the last being the period); a keyboard mapping at most
 * MAX_KEYS entries.  The description keeps its first DESCRIPTION_SIZE - 1
 * bytes. */
#define TUNEPITCH_SCALA_MAX_DEGREES 128
#define TUNEPITCH_SCALA_MAX_KEYS 128
#define TUNEPITCH_SCALA_DESCRIPTION_SIZE 96

typedef struct {
    char description[TUNEPITCH_SCALA_DESCRIPTION_SIZE];
    int count; /* degrees per period, 1 to MAX_DEGREES */
    /* Cents above 1/1 of degree 0 (0) to count (the period, above 0). */
    double cents[TUNEPITCH_SCALA_MAX_DEGREES + 1];
} TunepitchScala;

typedef struct {
    int size;                          /* keys in the repeating pattern; 0 maps key k to degree k - middle */
    int first, last;                   /* the keys it retunes, MIDI */
    int middle;                        /* the key of degree 0 */
    int reference;                     /* the key tuned to `frequency` Hz */
    double frequency;                  /* positive */
    int octaveDegree;                  /* the degree a pattern spans */
    int map[TUNEPITCH_SCALA_MAX_KEYS]; /* degrees from `middle` on; -1 for an unmapped key */
} TunepitchKbm;

typedef enum {
    TUNEPITCH_SCALA_OK,
    TUNEPITCH_SCALA_MISSING_COUNT, /* the file ends before its count of notes */
    TUNEPITCH_SCALA_BAD_COUNT,     /* the count is not a positive whole number */
    TUNEPITCH_SCALA_TOO_MANY,      /* more notes than MAX_DEGREES (or mapping entries than MAX_KEYS) */
    TUNEPITCH_SCALA_BAD_PITCH,     /* neither cents (with a '.') nor a positive ratio */
    TUNEPITCH_SCALA_MISSING_NOTES, /* the file ends before its count of notes is read */
    TUNEPITCH_SCALA_EXTRA_LINE,    /* more notes (or mapping entries) than its count */
    TUNEPITCH_SCALA_BAD_PERIOD,    /* the last note does not lie above 1/1 */
    TUNEPITCH_SCALA_MISSING_FIELD, /* a mapping ends before its seven numbers */
    TUNEPITCH_SCALA_BAD_NUMBER,    /* a mapping's field is not a number of its kind */
    TUNEPITCH_SCALA_OUT_OF_RANGE,  /* a key outside MIDI, a degree outside the scale, ... */
    TUNEPITCH_SCALA_UNMAPPED_REFERENCE
} TunepitchScalaProblem;

/* Where a file is wrong: its line, from 1 (the line after the last for a
 * file that ends too soon), and what. */
typedef struct {
    int line;
    TunepitchScalaProblem problem;
} TunepitchScalaError;

/* A problem in English ("missing count of notes"), static; "" out of
 * range. */
const char *tunepitchScalaProblemText(TunepitchScalaProblem problem);

/* Reads `length` bytes of `.scl` text (lines ending in LF or CR LF; '!'
 * starts a comment line; a description line, the count of notes, then a
 * note a line: cents when it holds a '.', else a ratio "3/2" or a whole
 * number, each followed by anything after a space; blank lines may
 * follow).  Returns 1 and fills *out, or 0 with *error filled (when not
 * NULL) and *out unspecified.  Allocates nothing; not for an audio
 * thread, as it takes time in the file's length. */
int tunepitchScalaParse(const char *text, size_t length, TunepitchScala *out, TunepitchScalaError *error);

/* Reads a `.kbm` keyboard mapping for `scale`: its size, first and last
 * key, middle key, reference key, reference frequency, octave degree,
 * then a degree or 'x' a line (missing last entries are unmapped keys).
 * Keys are 0 to 127, first no later than last, degrees 0 to the scale's
 * count, and the reference key must be mapped.  Returns and fills as
 * tunepitchScalaParse does. */
int tunepitchKbmParse(const char *text, size_t length, const TunepitchScala *scale, TunepitchKbm *out,
                      TunepitchScalaError *error);

/* A twelve-note scale with a 1200-cent period, as a temperament on the
 * default mapping (degree 0 on C, A at the reference).  Returns 0,
 * writing nothing, for any other scale. */
int tunepitchScalaTemperament(const TunepitchScala *scale, TunepitchTemperament *out);

/* The scale degree nearest a frequency. */
typedef struct {
    int degree;      /* 0 to count - 1 */
    int key;         /* the mapping's key; without one, 60 + degree + count x periods from middle C's */
    double targetHz; /* the degree's frequency there */
    double cents;    /* against it */
} TunepitchScaleReading;

/* The degree of `scale` nearest `hz`.  Without a mapping (NULL) degree 0
 * lies on middle C and key 69 at `a4`, in every period; with one, the
 * nearest of its mapped keys first to last, at its own frequency (then
 * `a4` is not used).  Returns 1 and fills *out; 0, writing nothing, for a
 * frequency or reference that is not positive and finite.  Real-time. */
int tunepitchScaleNearest(const TunepitchScala *scale, const TunepitchKbm *kbm, double a4, double hz,
                          TunepitchScaleReading *out);

#ifdef __cplusplus
}
#endif

#endif /* TUNEPITCH_TUNING_H */
