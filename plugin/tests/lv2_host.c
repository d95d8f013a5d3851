/* SPDX-License-Identifier: MIT */
/*
 * A small LV2 host on lilv, the reference host library: it finds the
 * tuner plugin on LV2_PATH, runs a recording through it in blocks and
 * prints one line per note the plugin reports: onset in seconds, MIDI
 * note, median Hz, then the medians of its string, target Hz and cents,
 * and 1 when it was ever marked in tune ("string S target HZ cents C
 * tuned T").  It checks that the output passes the input through
 * (or is silent while muted), counts allocator calls made inside run(),
 * which must be none, and the processor time spent in run().  For every
 * control port it prints the unit the description gives, and for every
 * output the lowest and highest value seen beside its declared range:
 * "range SYMBOL LOW HIGH MINIMUM MAXIMUM".  The other outputs (strum
 * mode's) are connected too, and each block after which one of them
 * changed prints a line of them all: "strum SECONDS SYMBOL=VALUE...",
 * SECONDS the audio up to the block's end.
 *
 *   lv2_host FILE BLOCK A4 MUTE [TRANSPOSE [SYMBOL=VALUE...]]
 *
 * BLOCK 0: a different length, 1 to 8192, each call.  SYMBOL=VALUE sets
 * another control input (instrument=1, in_tune_cents=5); the others stay
 * unconnected, as a host may leave them.
 */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */ /* NOLINT(bugprone-reserved-identifier) */

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <lilv/lilv.h>
#include <sndfile.h>

#include "allocator_hook.h"
#include "recording.h"

/* Every allocator call made while `watching` counts. */
static int watching, allocations;
void onAllocatorCall(void) { allocations += watching; }

#define MAX_BLOCK 8192
#define MAX_OUTPUTS 128

static int compareFloats(const void *a, const void *b) {
    const float x = *(const float *)a, y = *(const float *)b;
    return (x > y) - (x < y);
}

/* A note's line: its onset, MIDI note and the median of each reading
 * (`heard` holds `stride` of each, `count` used). */
static void printNote(double onset, float note, float *heard, size_t count, size_t stride, int tuned) {
    float median[4];
    for (int k = 0; k < 4; ++k) {
        qsort(heard + (size_t)k * stride, count, sizeof *heard, compareFloats);
        median[k] = heard[(size_t)k * stride + count / 2];
    }
    printf("%.2f %d %.2f string %d target %.2f cents %.1f tuned %d\n", onset, (int)note, median[0], (int)median[1],
           median[2], median[3], tuned);
}

int main(int argc, char **argv) {
    if (argc < 5) {
        fputs("usage: lv2_host FILE BLOCK A4 MUTE [TRANSPOSE [SYMBOL=VALUE...]]\n", stderr);
        return 2;
    }
    const long fixedBlock = atol(argv[2]);
    float a4 = strtof(argv[3], NULL), mute = strtof(argv[4], NULL), transpose = argc >= 6 ? strtof(argv[5], NULL) : 0;

    SF_INFO info = {0};
    float *mono = readMono(argv[1], &info);
    if (mono == NULL) return 1;

    /* lilv maps each LV2_PATH entry to a file URI, and crashes on a
     * relative one. */
    for (const char *entry = getenv("LV2_PATH"); entry != NULL; entry = strchr(entry, ':')) {
        if (*entry == ':') ++entry;
        if (*entry != '/') {
            fputs("LV2_PATH must hold absolute paths\n", stderr);
            return 2;
        }
    }
    LilvWorld *world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode *uri = lilv_new_uri(world, "urn:tunepitch:tuner");
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (plugin == NULL) {
        fputs("the plugin is not on LV2_PATH\n", stderr);
        return 1;
    }
    LilvInstance *instance = lilv_plugin_instantiate(plugin, info.samplerate, NULL);
    if (instance == NULL) {
        fputs("the plugin did not instantiate\n", stderr);
        return 1;
    }
    static float in[MAX_BLOCK], out[MAX_BLOCK];
    float frequency = 0, note = 0, cents = 0, level = 0, string = 0, target = 0, inTune = 0;
    enum { OUTPUTS = 7, PORTS = 12, SETTINGS = 8 };
    const char *symbols[PORTS] = {"frequency", "note", "cents", "level", "string", "target",
                                  "in_tune",   "in",   "out",   "a4",    "mute",   "transpose"};
    void *data[PORTS] = {&frequency, &note, &cents, &level, &string, &target, &inTune, in, out, &a4, &mute, &transpose};
    /* The other controls, each connected only when given. */
    float settings[SETTINGS];
    int given = 0;
    for (int i = 6; i < argc && given < SETTINGS; ++i, ++given) {
        char *equals = strchr(argv[i], '=');
        if (equals == NULL) {
            fprintf(stderr, "not SYMBOL=VALUE: %s\n", argv[i]);
            return 2;
        }
        *equals = '\0';
        settings[given] = strtof(equals + 1, NULL);
    }
    /* Every control output: the ones above, then the others. */
    float low[MAX_OUTPUTS], high[MAX_OUTPUTS], minimum[MAX_OUTPUTS], maximum[MAX_OUTPUTS], others[MAX_OUTPUTS];
    const char *outSymbols[MAX_OUTPUTS];
    const float *outValues[MAX_OUTPUTS];
    int outputs = OUTPUTS;
    for (int i = 0; i < OUTPUTS; ++i) {
        outSymbols[i] = symbols[i];
        outValues[i] = data[i];
    }
    LilvNode *controlClass = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    LilvNode *outputClass = lilv_new_uri(world, LILV_URI_OUTPUT_PORT);
    LilvNode *unitPredicate = lilv_new_uri(world, "http://lv2plug.in/ns/extensions/units#unit");
    for (int i = 0; i < PORTS; ++i) {
        LilvNode *symbol = lilv_new_string(world, symbols[i]);
        const LilvPort *port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        if (port == NULL) {
            fprintf(stderr, "no port %s\n", symbols[i]);
            return 1;
        }
        lilv_instance_connect_port(instance, lilv_port_get_index(plugin, port), data[i]);
    }
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
        if (!lilv_port_is_a(plugin, port, controlClass) || !lilv_port_is_a(plugin, port, outputClass)) continue;
        const char *symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        int known = 0;
        for (int k = 0; k < OUTPUTS; ++k) known |= strcmp(symbol, symbols[k]) == 0;
        if (known) continue;
        if (outputs == MAX_OUTPUTS) {
            fputs("too many outputs\n", stderr);
            return 1;
        }
        others[outputs] = 0.0f;
        outSymbols[outputs] = symbol;
        outValues[outputs] = &others[outputs];
        lilv_instance_connect_port(instance, i, &others[outputs]);
        ++outputs;
    }
    for (int i = 0; i < outputs; ++i) {
        LilvNode *symbol = lilv_new_string(world, outSymbols[i]);
        const LilvPort *port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        LilvNode *lo = NULL, *hi = NULL;
        lilv_port_get_range(plugin, port, NULL, &lo, &hi);
        minimum[i] = lo != NULL ? lilv_node_as_float(lo) : NAN;
        maximum[i] = hi != NULL ? lilv_node_as_float(hi) : NAN;
        lilv_node_free(lo);
        lilv_node_free(hi);
        low[i] = INFINITY;
        high[i] = -INFINITY;
    }
    lilv_node_free(controlClass);
    lilv_node_free(outputClass);
    /* Every port's unit and name, connected or not. */
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
        LilvNodes *units = lilv_port_get_value(plugin, port, unitPredicate);
        LilvNode *name = lilv_port_get_name(plugin, port);
        printf("port %s unit %s name %s\n", lilv_node_as_string(lilv_port_get_symbol(plugin, port)),
               units != NULL ? lilv_node_as_uri(lilv_nodes_get_first(units)) : "none", lilv_node_as_string(name));
        lilv_node_free(name);
        lilv_nodes_free(units);
    }
    lilv_node_free(unitPredicate);
    for (int i = 0; i < given; ++i) {
        LilvNode *symbol = lilv_new_string(world, argv[6 + i]);
        const LilvPort *port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        if (port == NULL) {
            fprintf(stderr, "no port %s\n", argv[6 + i]);
            return 1;
        }
        lilv_instance_connect_port(instance, lilv_port_get_index(plugin, port), &settings[i]);
    }
    lilv_instance_activate(instance);

    /* Each note's readings: Hz, string, target, cents. */
    float *heard = malloc(sizeof(float) * 4 * (size_t)info.frames);
    size_t heardCount = 0;
    int tuned = 0;
    float held = -1.0f;
    double onset = 0.0;
    int passedThrough = 1;
    double runSeconds = 0.0; /* processor time inside run() */
    unsigned long seed = 1;
    float shown[MAX_OUTPUTS]; /* the other outputs as last printed */
    int first = 1;
    for (sf_count_t at = 0; at < info.frames;) {
        seed = seed * 1103515245u + 12345u;
        size_t n = fixedBlock > 0 ? (size_t)fixedBlock : 1 + (size_t)(seed >> 8) % MAX_BLOCK;
        if ((sf_count_t)n > info.frames - at) n = (size_t)(info.frames - at);
        memcpy(in, mono + at, n * sizeof *in);
        struct timespec before, after;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        watching = 1;
        lilv_instance_run(instance, (uint32_t)n);
        watching = 0;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        runSeconds += (double)(after.tv_sec - before.tv_sec) + 1e-9 * (double)(after.tv_nsec - before.tv_nsec);
        /* Bit for bit, so that NaN passes through as NaN. */
        static const float zeros[MAX_BLOCK];
        if (memcmp(out, mute > 0.0f ? zeros : in, n * sizeof *out) != 0) passedThrough = 0;
        for (int i = 0; i < outputs; ++i) {
            const float value = *outValues[i];
            /* A NaN, outside every range, stays on the record. */
            if (isnan(low[i])) continue;
            if (isnan(value)) {
                low[i] = high[i] = NAN;
                continue;
            }
            if (value < low[i]) low[i] = value;
            if (value > high[i]) high[i] = value;
        }
        at += (sf_count_t)n;
        if (outputs > OUTPUTS &&
            (first || memcmp(shown + OUTPUTS, others + OUTPUTS, (size_t)(outputs - OUTPUTS) * sizeof *others) != 0)) {
            printf("strum %.4f", (double)at / info.samplerate);
            for (int i = OUTPUTS; i < outputs; ++i) printf(" %s=%g", outSymbols[i], others[i]);
            putchar('\n');
            memcpy(shown, others, sizeof shown);
            first = 0;
        }
        if (note != held) {
            if (held >= 0.0f && heardCount > 0) printNote(onset, held, heard, heardCount, (size_t)info.frames, tuned);
            held = note;
            onset = (double)at / info.samplerate;
            heardCount = 0;
            tuned = 0;
        }
        if (note >= 0.0f) {
            const float readings[4] = {frequency, string, target, cents};
            for (int k = 0; k < 4; ++k) heard[(size_t)k * (size_t)info.frames + heardCount] = readings[k];
            ++heardCount;
            tuned |= inTune > 0.0f;
        }
    }
    if (held >= 0.0f && heardCount > 0) printNote(onset, held, heard, heardCount, (size_t)info.frames, tuned);
    printf("passthrough %s\nallocations in run %d\n", passedThrough ? "ok" : "wrong", allocations);
    for (int i = 0; i < outputs; ++i)
        printf("range %s %.9g %.9g %.9g %.9g\n", outSymbols[i], low[i], high[i], minimum[i], maximum[i]);
    printf("run seconds %.6f of %.6f\n", runSeconds, (double)info.frames / info.samplerate);
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    lilv_node_free(uri);
    lilv_world_free(world);
    free(heard);
    free(mono);
    return 0;
}
