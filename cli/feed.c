/* SPDX-License-Identifier: MIT */
/* For report.h's sigset_t, POSIX: -pthread implies it, a build without PortAudio has none. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */
#include "feed.h"

void tuningFeed(Tuning *t, const float *mono, size_t count) {
    if (t->strum != NULL) {
        /* The meter shows the one-note engine's display for a string
         * alone: it hears the same audio, hop for hop. */
        const int both = t->strumOutput->mode == METER;
        const size_t hop = tunepitchStrumHop(t->strum);
        for (size_t at = 0; at < count; at += hop) {
            const size_t n = count - at < hop ? count - at : hop;
            if (both) tunepitchTunerProcess(t->tuner, mono + at, n);
            if (tunepitchStrumProcess(t->strum, mono + at, n) > 0)
                strumOutputDisplay(t->strumOutput, tunepitchStrumDisplay(t->strum), tunepitchTunerDisplay(t->tuner));
        }
        return;
    }
    const size_t hop = tunepitchTunerHop(t->tuner);
    for (size_t at = 0; at < count; at += hop) {
        const size_t n = count - at < hop ? count - at : hop;
        if (tunepitchTunerProcess(t->tuner, mono + at, n) > 0)
            outputDisplay(t->output, tunepitchTunerDisplay(t->tuner));
    }
}

void toMono(const float *frames, size_t count, int channels, int channel, float *mono) {
    for (size_t i = 0; i < count; ++i) {
        const float *frame = frames + i * (size_t)channels;
        if (channel > 0) {
            mono[i] = frame[channel - 1];
            continue;
        }
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) sum += frame[c];
        mono[i] = sum / (float)channels;
    }
}
