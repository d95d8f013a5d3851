/* SPDX-License-Identifier: MIT */
#include "tuning.h"

#include <math.h>
#include <string.h>

/* The one table of instruments and tunings: each string's note as a MIDI
 * number, thickest first (E2 = 40, A2 = 45, D3 = 50, G3 = 55, B3 = 59,
 * E4 = 64). */
static const TunepitchTuningPreset presets[] = {
    {"guitar", "standard", {6, {40, 45, 50, 55, 59, 64}}},         /* E2 A2 D3 G3 B3 E4 */
    {"guitar", "drop-d", {6, {38, 45, 50, 55, 59, 64}}},           /* D2 A2 D3 G3 B3 E4 */
    {"guitar", "dadgad", {6, {38, 45, 50, 55, 57, 62}}},           /* D2 A2 D3 G3 A3 D4 */
    {"guitar", "open-g", {6, {38, 43, 50, 55, 59, 62}}},           /* D2 G2 D3 G3 B3 D4 */
    {"guitar", "open-d", {6, {38, 45, 50, 54, 57, 62}}},           /* D2 A2 D3 F#3 A3 D4 */
    {"guitar", "open-e", {6, {40, 47, 52, 56, 59, 64}}},           /* E2 B2 E3 G#3 B3 E4 */
    {"guitar", "half-step-down", {6, {39, 44, 49, 54, 58, 63}}},   /* Eb2 Ab2 Db3 Gb3 Bb3 Eb4 */
    {"guitar", "whole-step-down", {6, {38, 43, 48, 53, 57, 62}}},  /* D2 G2 C3 F3 A3 D4 */
    {"guitar", "drop-c", {6, {36, 43, 48, 53, 57, 62}}},           /* C2 G2 C3 F3 A3 D4 */
    {"guitar", "seven-string", {7, {35, 40, 45, 50, 55, 59, 64}}}, /* B1 E2 A2 D3 G3 B3 E4 */
    {"bass", "standard", {4, {28, 33, 38, 43}}},                   /* E1 A1 D2 G2 */
    {"bass", "five-string", {5, {23, 28, 33, 38, 43}}},            /* B0 E1 A1 D2 G2 */
    {"bass", "drop-d", {4, {26, 33, 38, 43}}},                     /* D1 A1 D2 G2 */
    {"ukulele", "standard", {4, {67, 60, 64, 69}}},                /* G4 C4 E4 A4, re-entrant */
    {"ukulele", "baritone", {4, {50, 55, 59, 64}}},                /* D3 G3 B3 E4 */
    {"violin", "standard", {4, {55, 62, 69, 76}}},                 /* G3 D4 A4 E5 */
    {"viola", "standard", {4, {48, 55, 62, 69}}},                  /* C3 G3 D4 A4 */
    {"cello", "standard", {4, {36, 43, 50, 57}}},                  /* C2 G2 D3 A3 */
    {"double-bass", "orchestral", {4, {28, 33, 38, 43}}},          /* E1 A1 D2 G2 */
    {"double-bass", "solo", {4, {30, 35, 40, 45}}},                /* F#1 B1 E2 A2, a tone higher */
    {"mandolin", "standard", {4, {55, 62, 69, 76}}},               /* G3 D4 A4 E5, paired courses */
    {"banjo", "open-g", {5, {67, 50, 55, 59, 62}}},                /* g4 D3 G3 B3 D4, the drone first */
};

size_t tunepitchTuningPresetCount(void) { return sizeof presets / sizeof presets[0]; }

const TunepitchTuningPreset *tunepitchTuningPreset(size_t index) {
    return index < tunepitchTuningPresetCount() ? &presets[index] : NULL;
}

const TunepitchTuningPreset *tunepitchTuningFind(const char *instrument, const char *tuning) {
    if (instrument == NULL) return NULL;
    for (size_t i = 0; i < tunepitchTuningPresetCount(); ++i)
        if (strcmp(presets[i].instrument, instrument) == 0 &&
            (tuning == NULL || strcmp(presets[i].tuning, tuning) == 0))
            return &presets[i];
    return NULL;
}

/* Pitch classes of the letters A to G. */
static const int letterClass[7] = {9, 11, 0, 2, 4, 5, 7};

/* The semitones above C of a letter and its modifier at `text` (-1 for
 * Cb, 12 for B#); *used gets the bytes they take, left alone when there
 * is no letter. */
static int pitchClassAt(const char *text, size_t *used) {
    const char c = text[0];
    int pc = 0;
    if (c >= 'A' && c <= 'G') {
        pc = letterClass[c - 'A'];
    } else if (c >= 'a' && c <= 'g') {
        pc = letterClass[c - 'a'];
    } else {
        return 0;
    }
    *used = 1;
    if (text[1] == '#' || text[1] == 'b') {
        pc += text[1] == '#' ? 1 : -1;
        *used = 2;
    }
    return pc;
}

size_t tunepitchNoteParse(const char *text, int *midi) {
    size_t n = 0;
    if (text == NULL) return 0;
    const int pc = pitchClassAt(text, &n);
    if (n == 0) return 0;
    const int negative = text[n] == '-';
    if (negative) ++n;
    int octave = 0, digits = 0;
    /* Three digits bound the number; any octave that long leaves MIDI. */
    while (text[n] >= '0' && text[n] <= '9' && digits < 3) {
        octave = octave * 10 + (text[n] - '0');
        ++n;
        ++digits;
    }
    if (digits == 0 || (text[n] >= '0' && text[n] <= '9')) return 0;
    if (negative) octave = -octave;
    const int note = (octave + 1) * 12 + pc;
    if (octave < -1 || note < 0 || note > 127) return 0;
    *midi = note;
    return n;
}

int tunepitchKeyParse(const char *text) {
    size_t n = 0;
    if (text == NULL) return -1;
    const int pc = pitchClassAt(text, &n);
    if (n == 0 || text[n] != '\0') return -1;
    return (pc + 12) % 12;
}

static int isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

int tunepitchTuningParse(const char *text, TunepitchTuning *out, size_t *errorAt) {
    TunepitchTuning t = {0};
    size_t at = 0, failedAt = 0;
    if (text == NULL) {
        if (errorAt != NULL) *errorAt = 0;
        return 0;
    }
    for (;;) {
        while (isSeparator(text[at])) ++at;
        if (text[at] == '\0') break;
        int note = 0;
        const size_t n = tunepitchNoteParse(text + at, &note);
        if (n == 0 || t.count == TUNEPITCH_TUNING_MAX_STRINGS || (text[at + n] != '\0' && !isSeparator(text[at + n]))) {
            failedAt = at;
            break;
        }
        t.notes[t.count++] = note;
        at += n;
    }
    if (text[at] != '\0' || t.count == 0) {
        if (errorAt != NULL) *errorAt = t.count == 0 && text[at] == '\0' ? at : failedAt;
        return 0;
    }
    *out = t;
    return 1;
}

int tunepitchTuningCapo(TunepitchTuning *tuning, int fret) {
    if (fret < 0 || fret > TUNEPITCH_TUNING_MAX_CAPO || tuning->count < 0 ||
        tuning->count > TUNEPITCH_TUNING_MAX_STRINGS)
        return 0;
    for (int i = 0; i < tuning->count; ++i)
        if (tuning->notes[i] < 0 || tuning->notes[i] + fret > 127) return 0;
    for (int i = 0; i < tuning->count; ++i) tuning->notes[i] += fret;
    return 1;
}

/* Temperaments. */

static const char *const temperamentNames[TUNEPITCH_TEMPERAMENT_COUNT] = {
    "equal", "just", "pythagorean", "meantone", "werckmeister3", "kirnberger3", "vallotti", "young"};

const char *tunepitchTemperamentName(int kind) {
    return kind >= 0 && kind < TUNEPITCH_TEMPERAMENT_COUNT ? temperamentNames[kind] : NULL;
}

int tunepitchTemperamentFind(const char *name) {
    if (name == NULL) return -1;
    for (int k = 0; k < TUNEPITCH_TEMPERAMENT_COUNT; ++k)
        if (strcmp(temperamentNames[k], name) == 0) return k;
    return -1;
}

static double centsOf(double ratio) { return 1200.0 * log2(ratio); }

/* Just major: ratios above the tonic of each semitone. */
static const double justRatios[12][2] = {{1, 1},   {16, 15}, {9, 8}, {6, 5}, {5, 4}, {4, 3},
                                         {45, 32}, {3, 2},   {8, 5}, {5, 3}, {9, 5}, {15, 8}};

enum { PURE, PYTHAGOREAN_COMMA, SYNTONIC_COMMA, SCHISMA };

/* A fifth narrowed by part/of of a comma. */
typedef struct {
    unsigned char part, of, comma;
} Narrowing;

#define Q_SC \
  { 1, 4, SYNTONIC_COMMA }
#define Q_PC \
  { 1, 4, PYTHAGOREAN_COMMA }
#define S_PC \
  { 1, 6, PYTHAGOREAN_COMMA }
#define P \
  { 0, 1, PURE }

/* The twelve fifths from C (C-G, G-D, ... A#-F, F-C) of each chain. */
static const Narrowing fifths[TUNEPITCH_TEMPERAMENT_COUNT][12] = {
    [TUNEPITCH_PYTHAGOREAN] = {P, P, P, P, P, P, P, P, P, P, P, P},
    [TUNEPITCH_MEANTONE] = {Q_SC, Q_SC, Q_SC, Q_SC, Q_SC, Q_SC, Q_SC, Q_SC, Q_SC, Q_SC, Q_SC, Q_SC},
    [TUNEPITCH_WERCKMEISTER3] = {Q_PC, Q_PC, Q_PC, P, P, Q_PC, P, P, P, P, P, P},
    [TUNEPITCH_KIRNBERGER3] = {Q_SC, Q_SC, Q_SC, Q_SC, P, P, {1, 1, SCHISMA}, P, P, P, P, P},
    [TUNEPITCH_VALLOTTI] = {S_PC, S_PC, S_PC, S_PC, S_PC, P, P, P, P, P, P, S_PC},
    [TUNEPITCH_YOUNG] = {S_PC, S_PC, S_PC, S_PC, S_PC, S_PC, P, P, P, P, P, P},
};

#undef Q_SC
#undef Q_PC
#undef S_PC
#undef P

static double fifthCents(Narrowing n) {
    const double pythagorean = centsOf(531441.0 / 524288.0), syntonic = centsOf(81.0 / 80.0);
    const double comma = n.comma == PYTHAGOREAN_COMMA ? pythagorean
                         : n.comma == SYNTONIC_COMMA  ? syntonic
                         : n.comma == SCHISMA         ? pythagorean - syntonic
                                                      : 0.0;
    return centsOf(1.5) - comma * n.part / n.of;
}

int tunepitchTemperamentMake(int kind, int key, TunepitchTemperament *out) {
    if (kind < 0 || kind >= TUNEPITCH_TEMPERAMENT_COUNT || key < 0 || key > 11) return 0;
    /* Cents above C of each pitch class, stated in C. */
    double above[12] = {0};
    if (kind == TUNEPITCH_EQUAL) {
        for (int pc = 0; pc < 12; ++pc) above[pc] = 100.0 * pc;
    } else if (kind == TUNEPITCH_JUST) {
        for (int pc = 0; pc < 12; ++pc) above[pc] = centsOf(justRatios[pc][0] / justRatios[pc][1]);
    } else {
        /* Up the chain from C to G# and down to Eb: the fifth G#-Eb is
         * what is left of the circle (the wolf, where one is left). */
        double sum = 0.0;
        for (int i = 0, pc = 0; i < 8; ++i) {
            sum += fifthCents(fifths[kind][i]);
            pc = (pc + 7) % 12;
            above[pc] = sum;
        }
        sum = 0.0;
        for (int i = 11, pc = 0; i > 8; --i) {
            sum -= fifthCents(fifths[kind][i]);
            pc = (pc + 5) % 12;
            above[pc] = sum;
        }
    }
    double fromEqual[12];
    for (int pc = 0; pc < 12; ++pc) fromEqual[pc] = remainder(above[pc] - 100.0 * pc, 1200.0);
    /* Moved to the key, with A back on the reference. */
    const double a = fromEqual[(9 - key + 12) % 12];
    for (int pc = 0; pc < 12; ++pc) out->cents[pc] = fromEqual[(pc - key + 12) % 12] - a;
    return 1;
}

/* Readings this close are a tie. */
#define TIE_CENTS 1e-9

static int positive(double x) { return isfinite(x) && x > 0.0; }

double tunepitchTemperamentHz(const TunepitchTemperament *temperament, double a4, int midi) {
    if (!positive(a4) || midi < 0 || midi > 127) return 0.0;
    const double offset = temperament != NULL ? temperament->cents[midi % 12] : 0.0;
    return a4 * pow(2.0, (midi - 69) / 12.0 + offset / 1200.0);
}

int tunepitchTargetCents(double targetHz, double hz, double *cents) {
    if (!positive(targetHz) || !positive(hz)) return 0;
    const double c = centsOf(hz / targetHz);
    if (!(fabs(c) <= 1200.0)) return 0;
    *cents = c;
    return 1;
}

int tunepitchTuningNearest(const TunepitchTuning *tuning, const TunepitchTemperament *temperament, double a4, double hz,
                           TunepitchStringReading *out) {
    if (tuning->count < 1 || tuning->count > TUNEPITCH_TUNING_MAX_STRINGS || !positive(a4) || !positive(hz)) return 0;
    TunepitchStringReading best = {0};
    /* From string 1 up, so that of strings as near the first stays, also
     * where rounding parts an exact tie by an ulp. */
    for (int i = tuning->count - 1; i >= 0; --i) {
        const double target = tunepitchTemperamentHz(temperament, a4, tuning->notes[i]);
        if (target == 0.0) return 0;
        const double c = centsOf(hz / target);
        if (best.string == 0 || fabs(c) < fabs(best.cents) - TIE_CENTS)
            best = (TunepitchStringReading){tuning->count - i, tuning->notes[i], target, c};
    }
    *out = best;
    return 1;
}

/* Scala files. */

const char *tunepitchScalaProblemText(TunepitchScalaProblem problem) {
    switch (problem) {
        case TUNEPITCH_SCALA_OK:
            return "no problem";
        case TUNEPITCH_SCALA_MISSING_COUNT:
            return "missing count of notes";
        case TUNEPITCH_SCALA_BAD_COUNT:
            return "count of notes is not a positive whole number";
        case TUNEPITCH_SCALA_TOO_MANY:
            return "too many notes";
        case TUNEPITCH_SCALA_BAD_PITCH:
            return "not a ratio or cents";
        case TUNEPITCH_SCALA_MISSING_NOTES:
            return "fewer notes than its count";
        case TUNEPITCH_SCALA_EXTRA_LINE:
            return "more notes than its count";
        case TUNEPITCH_SCALA_BAD_PERIOD:
            return "the last note does not lie above 1/1";
        case TUNEPITCH_SCALA_MISSING_FIELD:
            return "missing field";
        case TUNEPITCH_SCALA_BAD_NUMBER:
            return "not a number of its kind";
        case TUNEPITCH_SCALA_OUT_OF_RANGE:
            return "out of range";
        case TUNEPITCH_SCALA_UNMAPPED_REFERENCE:
            return "reference key is not mapped";
    }
    return "";
}

/* A line of the text: [begin, end) without its line ending. */
typedef struct {
    const char *text;
    size_t length, at;
    int number; /* of the latest line taken */
    const char *begin, *end;
} Lines;

/* The next line that is not a comment, 0 at the end of the text. */
static int nextLine(Lines *l) {
    while (l->at < l->length) {
        const char *begin = l->text + l->at;
        const char *newline = memchr(begin, '\n', l->length - l->at);
        const char *end = newline != NULL ? newline : l->text + l->length;
        l->at = (size_t)(end - l->text) + (newline != NULL);
        ++l->number;
        if (end > begin && end[-1] == '\r') --end;
        if (end > begin && begin[0] == '!') continue;
        l->begin = begin;
        l->end = end;
        return 1;
    }
    ++l->number; /* where the missing line would be */
    return 0;
}

static int isBlank(char c) { return c == ' ' || c == '\t'; }

static void skipBlanks(const char **p, const char *end) {
    while (*p < end && isBlank(**p)) ++*p;
}

/* The line's first word: [*p, returned end). */
static const char *wordEnd(const char *p, const char *end) {
    while (p < end && !isBlank(*p)) ++p;
    return p;
}

/* A whole number over [p, end), held at a million and one once larger
 * (no count, key or degree of these files comes near); -1 for anything
 * but digits. */
static long wholeNumber(const char *p, const char *end) {
    long v = 0;
    if (p == end) return -1;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') return -1;
        if (v <= 1000000) v = v * 10 + (*p - '0');
    }
    return v > 1000000 ? 1000001 : v;
}

/* A decimal with a '.' and an optional sign over [p, end), without the
 * locale's help (strtod takes the locale's decimal point); 0 for none. */
static int decimal(const char *p, const char *end, double *value) {
    const int negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    double mantissa = 0.0, scale = 1.0;
    int digits = 0, point = 0;
    for (; p < end; ++p) {
        if (*p == '.' && !point) {
            point = 1;
        } else if (*p >= '0' && *p <= '9') {
            mantissa = mantissa * 10.0 + (*p - '0');
            if (point) scale *= 10.0;
            ++digits;
        } else {
            return 0;
        }
    }
    if (digits == 0 || !point || !isfinite(mantissa)) return 0;
    *value = (negative ? -mantissa : mantissa) / scale;
    return 1;
}

/* Digits over [p, end) as a positive number; 0 for none. */
static double positiveWhole(const char *p, const char *end) {
    double v = 0.0;
    if (p == end) return 0.0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') return 0.0;
        v = v * 10.0 + (*p - '0');
    }
    return isfinite(v) ? v : 0.0;
}

/* A note of a scale: cents, or a ratio of positive whole numbers. */
static int pitch(const char *p, const char *end, double *cents) {
    skipBlanks(&p, end);
    end = wordEnd(p, end);
    if (memchr(p, '.', (size_t)(end - p)) != NULL) return decimal(p, end, cents);
    const char *slash = memchr(p, '/', (size_t)(end - p));
    const double num = positiveWhole(p, slash != NULL ? slash : end);
    const double den = slash != NULL ? positiveWhole(slash + 1, end) : 1.0;
    if (num == 0.0 || den == 0.0) return 0;
    *cents = centsOf(num / den);
    return isfinite(*cents);
}

static int fail(TunepitchScalaError *error, int line, TunepitchScalaProblem problem) {
    if (error != NULL) *error = (TunepitchScalaError){line, problem};
    return 0;
}

/* Only blank lines and comments remain. */
static int restIsBlank(Lines *l) {
    while (nextLine(l)) {
        const char *p = l->begin;
        skipBlanks(&p, l->end);
        if (p != l->end) return 0;
    }
    return 1;
}

int tunepitchScalaParse(const char *text, size_t length, TunepitchScala *out, TunepitchScalaError *error) {
    Lines l = {text, length, 0, 0, NULL, NULL};
    if (text == NULL) return fail(error, 1, TUNEPITCH_SCALA_MISSING_COUNT);
    if (!nextLine(&l)) return fail(error, l.number, TUNEPITCH_SCALA_MISSING_COUNT);
    const size_t described = (size_t)(l.end - l.begin);
    const size_t kept =
        described < TUNEPITCH_SCALA_DESCRIPTION_SIZE - 1 ? described : TUNEPITCH_SCALA_DESCRIPTION_SIZE - 1;
    memcpy(out->description, l.begin, kept);
    out->description[kept] = '\0';

    if (!nextLine(&l)) return fail(error, l.number, TUNEPITCH_SCALA_MISSING_COUNT);
    const char *p = l.begin;
    skipBlanks(&p, l.end);
    const long count = wholeNumber(p, wordEnd(p, l.end));
    if (count < 1) return fail(error, l.number, TUNEPITCH_SCALA_BAD_COUNT);
    if (count > TUNEPITCH_SCALA_MAX_DEGREES) return fail(error, l.number, TUNEPITCH_SCALA_TOO_MANY);

    out->count = (int)count;
    out->cents[0] = 0.0;
    for (int d = 1; d <= count; ++d) {
        if (!nextLine(&l)) return fail(error, l.number, TUNEPITCH_SCALA_MISSING_NOTES);
        if (!pitch(l.begin, l.end, &out->cents[d])) return fail(error, l.number, TUNEPITCH_SCALA_BAD_PITCH);
    }
    if (!(out->cents[count] > 0.0)) return fail(error, l.number, TUNEPITCH_SCALA_BAD_PERIOD);
    if (!restIsBlank(&l)) return fail(error, l.number, TUNEPITCH_SCALA_EXTRA_LINE);
    if (error != NULL) *error = (TunepitchScalaError){0, TUNEPITCH_SCALA_OK};
    return 1;
}

static long floorDiv(long a, long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

/* Cents above degree 0 of `step` degrees (any number of periods). */
static double stepCents(const TunepitchScala *s, long step) {
    const long periods = floorDiv(step, s->count);
    return (double)periods * s->cents[s->count] + s->cents[step - periods * s->count];
}

/* Cents above the mapping's degree 0 of `key`; 0 if it is not mapped. */
static int keyCents(const TunepitchScala *s, const TunepitchKbm *k, int key, double *cents, int *degree) {
    if (key < k->first || key > k->last) return 0;
    if (k->size == 0) {
        *cents = stepCents(s, key - k->middle);
        *degree = (int)(key - k->middle - floorDiv(key - k->middle, s->count) * s->count);
        return 1;
    }
    const long patterns = floorDiv(key - k->middle, k->size);
    const int entry = k->map[key - k->middle - patterns * k->size];
    if (entry < 0) return 0;
    *cents = stepCents(s, entry) + (double)patterns * stepCents(s, k->octaveDegree);
    *degree = entry % s->count;
    return 1;
}

/* The next whole-number field of a mapping, in [0, max]. */
static int field(Lines *l, long max, long *value, TunepitchScalaError *error) {
    if (!nextLine(l)) return fail(error, l->number, TUNEPITCH_SCALA_MISSING_FIELD);
    const char *p = l->begin;
    skipBlanks(&p, l->end);
    *value = wholeNumber(p, wordEnd(p, l->end));
    if (*value < 0) return fail(error, l->number, TUNEPITCH_SCALA_BAD_NUMBER);
    if (*value > max) return fail(error, l->number, TUNEPITCH_SCALA_OUT_OF_RANGE);
    return 1;
}

int tunepitchKbmParse(const char *text, size_t length, const TunepitchScala *scale, TunepitchKbm *out,
                      TunepitchScalaError *error) {
    Lines l = {text, length, 0, 0, NULL, NULL};
    if (text == NULL) return fail(error, 1, TUNEPITCH_SCALA_MISSING_FIELD);
    TunepitchKbm k;
    long v = 0;
    if (!field(&l, 1000001, &v, error)) return 0;
    if (v > TUNEPITCH_SCALA_MAX_KEYS) return fail(error, l.number, TUNEPITCH_SCALA_TOO_MANY);
    k.size = (int)v;
    if (!field(&l, 127, &v, error)) return 0;
    k.first = (int)v;
    if (!field(&l, 127, &v, error)) return 0;
    if (v < k.first) return fail(error, l.number, TUNEPITCH_SCALA_OUT_OF_RANGE);
    k.last = (int)v;
    if (!field(&l, 127, &v, error)) return 0;
    k.middle = (int)v;
    if (!field(&l, 127, &v, error)) return 0;
    k.reference = (int)v;
    const int referenceLine = l.number;

    if (!nextLine(&l)) return fail(error, l.number, TUNEPITCH_SCALA_MISSING_FIELD);
    const char *p = l.begin;
    skipBlanks(&p, l.end);
    const char *end = wordEnd(p, l.end);
    /* The frequency may be written whole ("440") or with a point. */
    double hz = 0.0;
    int number = 0;
    if (memchr(p, '.', (size_t)(end - p)) != NULL) {
        number = decimal(p, end, &hz);
    } else {
        number = wholeNumber(p, end) >= 0;
        hz = positiveWhole(p, end);
    }
    if (!number) return fail(error, l.number, TUNEPITCH_SCALA_BAD_NUMBER);
    if (!positive(hz)) return fail(error, l.number, TUNEPITCH_SCALA_OUT_OF_RANGE);
    k.frequency = hz;

    if (!field(&l, scale->count, &v, error)) return 0;
    if (k.size > 0 && v == 0) return fail(error, l.number, TUNEPITCH_SCALA_OUT_OF_RANGE);
    k.octaveDegree = (int)v;

    for (int i = 0; i < TUNEPITCH_SCALA_MAX_KEYS; ++i) k.map[i] = -1;
    for (int i = 0; i < k.size; ++i) {
        if (!nextLine(&l)) break; /* the rest unmapped */
        p = l.begin;
        skipBlanks(&p, l.end);
        end = wordEnd(p, l.end);
        if (end - p == 1 && *p == 'x') continue;
        v = wholeNumber(p, end);
        if (v < 0) return fail(error, l.number, TUNEPITCH_SCALA_BAD_NUMBER);
        if (v > scale->count) return fail(error, l.number, TUNEPITCH_SCALA_OUT_OF_RANGE);
        k.map[i] = (int)v;
    }
    if (!restIsBlank(&l)) return fail(error, l.number, TUNEPITCH_SCALA_EXTRA_LINE);

    double cents = 0.0;
    int degree = 0;
    if (!keyCents(scale, &k, k.reference, &cents, &degree))
        return fail(error, referenceLine, TUNEPITCH_SCALA_UNMAPPED_REFERENCE);
    *out = k;
    if (error != NULL) *error = (TunepitchScalaError){0, TUNEPITCH_SCALA_OK};
    return 1;
}

int tunepitchScalaTemperament(const TunepitchScala *scale, TunepitchTemperament *out) {
    if (scale->count != 12 || !(fabs(scale->cents[12] - 1200.0) < 1e-9)) return 0;
    for (int pc = 0; pc < 12; ++pc) out->cents[pc] = scale->cents[pc] - 100.0 * pc - (scale->cents[9] - 900.0);
    return 1;
}

int tunepitchScaleNearest(const TunepitchScala *scale, const TunepitchKbm *kbm, double a4, double hz,
                          TunepitchScaleReading *out) {
    if (!positive(hz) || (kbm == NULL && !positive(a4))) return 0;
    TunepitchScaleReading best = {0};
    int found = 0;
    if (kbm != NULL) {
        double reference = 0.0;
        int degree = 0;
        if (!keyCents(scale, kbm, kbm->reference, &reference, &degree)) return 0;
        for (int key = kbm->first; key <= kbm->last; ++key) {
            double cents = 0.0;
            if (!keyCents(scale, kbm, key, &cents, &degree)) continue;
            const double target = kbm->frequency * pow(2.0, (cents - reference) / 1200.0);
            const double c = centsOf(hz / target);
            if (!found || fabs(c) < fabs(best.cents)) best = (TunepitchScaleReading){degree, key, target, c};
            found = 1;
        }
    } else {
        /* Degree 0 on middle C, with key 69 (A4) at the reference. */
        const double zeroHz = a4 * pow(2.0, -stepCents(scale, 69 - 60) / 1200.0);
        const double period = scale->cents[scale->count], c = centsOf(hz / zeroHz);
        const double periods = floor(c / period);
        /* Keeps the key an int (and the search meaningful). */
        if (!(fabs(periods) < 1e6)) return 0;
        /* Degrees need not rise, so each is tried in the neighbouring
         * periods too. */
        for (long o = (long)periods - 1; o <= (long)periods + 1; ++o)
            for (int d = 0; d < scale->count; ++d) {
                const double p = (double)o * period + scale->cents[d];
                if (found && !(fabs(c - p) < fabs(best.cents))) continue;
                best =
                    (TunepitchScaleReading){d, (int)(60 + o * scale->count + d), zeroHz * pow(2.0, p / 1200.0), c - p};
                found = 1;
            }
    }
    if (!found) return 0;
    *out = best;
    return 1;
}
