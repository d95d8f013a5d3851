/* SPDX-License-Identifier: MIT */
/* For report.h's sigset_t, POSIX: -pthread implies it, a build without PortAudio has none. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */
/* The stand-in for devices.c in a build without PortAudio. */
#include "devices.h"
#include "report.h"

TUNE_NORETURN static void absent(void) {
    fail("built without PortAudio: no device; give a file, or - for standard input");
}

void listDevices(void) { absent(); }

double captureRate(const char *wanted, double asked) {
    (void)wanted;
    (void)asked;
    absent();
}

void tuneDevice(const char *wanted, int channel, double rate, Tuning *t) {
    (void)wanted;
    (void)channel;
    (void)rate;
    (void)t;
    absent();
}

void playTone(const char *wanted, const char *name, double hz) {
    (void)wanted;
    (void)name;
    (void)hz;
    absent();
}
