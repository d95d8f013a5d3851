/* SPDX-License-Identifier: MIT */
/*
 * The DSP load of any LV2 plugin on lilv, so that the tuner plugin and a
 * peer tuner are measured by the same host: it runs a recording (mixed
 * to mono) into the plugin's first audio input in fixed blocks, every
 * control input at its default, and prints the processor time spent in
 * run() against the audio's duration.
 *
 *   lv2_load URI FILE BLOCK
 */
#define _POSIX_C_SOURCE 200809L /* clock_gettime */ /* NOLINT(bugprone-reserved-identifier) */

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include "recording.h"

/* Also the stride between ports in the audio buffer. BLOCK is checked against it, so a block
   copied to one port never reaches the next port's samples. */
#define MAX_BLOCK 8192
#define MAX_URIS 256
/* In bytes. Divided by sizeof(uint64_t) it gives 1024 elements per port, so port 2 starts at
   element 2048; the uint64_t elements keep each sequence aligned to 8 bytes. */
#define ATOM_CAPACITY 8192

/* Entry i holds the URI whose URID is i + 1. The strings are copies owned by this table, and main
   frees them at its end. */
static char *uris[MAX_URIS];
static uint32_t uriCount;

/* Plugins map their URIs at instantiation, outside the timed calls. */
static LV2_URID map(LV2_URID_Map_Handle handle, const char *uri) {
    (void)handle;
    /* A URI seen before gets its old number back, so the plugin and main agree on the types they
       both map. Numbers start at 1 because LV2 keeps 0 for a failed mapping. */
    for (uint32_t i = 0; i < uriCount; ++i)
        if (strcmp(uris[i], uri) == 0) return i + 1;
    if (uriCount == MAX_URIS) return 0;
    uris[uriCount] = malloc(strlen(uri) + 1);
    if (uris[uriCount] == NULL) return 0;
    strcpy(uris[uriCount], uri);
    /* The count rises only once the copy is stored, so a failed malloc leaves the table as it was.
       The first URI goes to entry 0 and returns 1. */
    return ++uriCount;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fputs("usage: lv2_load URI FILE BLOCK\n", stderr);
        return 2;
    }
    /* Text that is not a number reads as 0, which the range check refuses. */
    const long block = atol(argv[3]);
    if (block < 1 || block > MAX_BLOCK) {
        fprintf(stderr, "BLOCK must be 1 to %d\n", MAX_BLOCK);
        return 2;
    }
    SF_INFO info = {0};
    float *mono = readMono(argv[2], &info);
    if (mono == NULL) return 1;

    LilvWorld *world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode *uri = lilv_new_uri(world, argv[1]);
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    if (plugin == NULL) {
        fprintf(stderr, "%s is not installed, nor on LV2_PATH\n", argv[1]);
        return 1;
    }
    /* The mapping and its feature live in main's frame, so they outlast the instance that may keep
       pointers to them. */
    LV2_URID_Map mapping = {NULL, map};
    LV2_Feature mapFeature = {LV2_URID__map, &mapping};
    const LV2_Feature *features[] = {&mapFeature, NULL};
    LilvInstance *instance = lilv_plugin_instantiate(plugin, info.samplerate, features);
    if (instance == NULL) {
        fprintf(stderr, "%s did not instantiate\n", argv[1]);
        return 1;
    }

    LilvNode *audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
    LilvNode *controlClass = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    LilvNode *atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode *inputClass = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    /* Ports are connected once and keep pointers into these buffers, so they must stay in place
       until the instance is freed. */
    float *controls = calloc(ports, sizeof *controls);
    float *defaults = calloc(ports, sizeof *defaults);
    float *audio = calloc((size_t)ports * MAX_BLOCK, sizeof *audio);
    /* One empty input sequence, and an output buffer per port. */
    uint64_t *atoms = calloc((size_t)ports * ATOM_CAPACITY / sizeof(uint64_t), sizeof *atoms);
    if (controls == NULL || defaults == NULL || audio == NULL || atoms == NULL) return 1;
    /* A port without a default gets NaN here, which the connecting loop turns into 0. */
    lilv_plugin_get_port_ranges_float(plugin, NULL, NULL, defaults);
    float *input = NULL;
    const LV2_URID sequence = map(NULL, LV2_ATOM__Sequence), chunk = map(NULL, LV2_ATOM__Chunk);
    for (uint32_t i = 0; i < ports; ++i) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
        const int isInput = lilv_port_is_a(plugin, port, inputClass);
        /* A port of none of the three classes stays connected to NULL. */
        void *data = NULL;
        if (lilv_port_is_a(plugin, port, audioClass)) {
            data = audio + (size_t)i * MAX_BLOCK;
            /* Further audio inputs keep the zeros from calloc, so they hear silence. */
            if (isInput && input == NULL) input = data;
        } else if (lilv_port_is_a(plugin, port, controlClass)) {
            controls[i] = isnan(defaults[i]) ? 0.0f : defaults[i];
            data = &controls[i];
        } else if (lilv_port_is_a(plugin, port, atomClass)) {
            data = atoms + (size_t)i * ATOM_CAPACITY / sizeof(uint64_t);
        }
        lilv_instance_connect_port(instance, i, data);
    }
    if (input == NULL) {
        fputs("the plugin has no audio input\n", stderr);
        return 1;
    }
    lilv_instance_activate(instance);

    double runSeconds = 0.0;
    for (sf_count_t at = 0; at < info.frames; at += block) {
        /* The last block may be shorter: 1000 frames in blocks of 256 run as 256, 256, 256 and
           232. */
        const size_t n = (size_t)(info.frames - at < block ? info.frames - at : block);
        memcpy(input, mono + at, n * sizeof *input);
        /* Sequence headers are set again before each run, because a plugin overwrites its output's
           header with what it wrote. */
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort *port = lilv_plugin_get_port_by_index(plugin, i);
            if (!lilv_port_is_a(plugin, port, atomClass)) continue;
            LV2_Atom_Sequence *seq = (LV2_Atom_Sequence *)(atoms + (size_t)i * ATOM_CAPACITY / sizeof(uint64_t));
            if (lilv_port_is_a(plugin, port, inputClass)) {
                /* The size leaves out the atom header, so a body alone means a sequence without
                   events. */
                seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
                seq->atom.type = sequence;
            } else {
                /* For an output the size tells the plugin its room: 8192 less the 8-byte header,
                   8184. */
                seq->atom.size = ATOM_CAPACITY - sizeof(LV2_Atom);
                seq->atom.type = chunk;
            }
            seq->body.unit = 0;
            seq->body.pad = 0;
        }
        struct timespec before, after;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        lilv_instance_run(instance, (uint32_t)n);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        /* The nanosecond difference may be negative: from 1.9 s to 2.1 s it is 1 - 0.8 = 0.2. */
        runSeconds += (double)(after.tv_sec - before.tv_sec) + 1e-9 * (double)(after.tv_nsec - before.tv_nsec);
    }
    printf("run seconds %.6f of %.6f\n", runSeconds, (double)info.frames / info.samplerate);

    /* The instance goes before the world, and both before the URI strings and port buffers the
       plugin may still point to. */
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
    lilv_node_free(audioClass);
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
    lilv_node_free(uri);
    lilv_world_free(world);
    for (uint32_t i = 0; i < uriCount; ++i) free(uris[i]);
    free(controls);
    free(defaults);
    free(audio);
    free(atoms);
    free(mono);
    return 0;
}
