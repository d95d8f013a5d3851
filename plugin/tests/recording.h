/* SPDX-License-Identifier: MIT */
/* What both LV2 test hosts read: a recording, whole, mixed to mono. */
#ifndef TUNEPITCH_PLUGIN_TESTS_RECORDING_H
#define TUNEPITCH_PLUGIN_TESTS_RECORDING_H

#include <stdio.h>
#include <stdlib.h>

#include <sndfile.h>

/* The frames of `path` mixed to mono, its format in `info`; NULL, with a
 * message, when it cannot be read. */
static float *readMono(const char *path, SF_INFO *info) {
    SNDFILE *file = sf_open(path, SFM_READ, info);
    if (file == NULL) {
        fprintf(stderr, "%s: %s\n", path, sf_strerror(NULL));
        return NULL;
    }
    float *samples = malloc(sizeof(float) * (size_t)info->frames * (size_t)info->channels);
    float *mono = malloc(sizeof(float) * (size_t)info->frames);
    if (samples == NULL || mono == NULL) {
        fprintf(stderr, "%s: out of memory\n", path);
        free(samples);
        free(mono);
        sf_close(file);
        return NULL;
    }
    sf_readf_float(file, samples, info->frames);
    sf_close(file);
    for (sf_count_t i = 0; i < info->frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < info->channels; ++c) sum += samples[i * info->channels + c];
        mono[i] = sum / (float)info->channels;
    }
    free(samples);
    return mono;
}

#endif
