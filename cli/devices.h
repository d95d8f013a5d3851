/* SPDX-License-Identifier: MIT */
/*
 * Capture and playback devices through PortAudio (devices.c), or where
 * PortAudio is absent a stand-in (devices_none.c) whose every call fails
 * saying so.  Each call starts PortAudio and ends it before it returns or
 * fails, and keeps PortAudio's hosts' own probing off standard error.
 * Main thread.
 */
#ifndef TUNEPITCH_TUNE_DEVICES_H
#define TUNEPITCH_TUNE_DEVICES_H

#include "feed.h"

/* Writes the table of --list-devices: number, inputs, outputs, default
 * rate, whether the device is the default input, output or both, name. */
void listDevices(void);

/* The rate at which the capture device `wanted` is tuned, before the tuner
 * is made: `asked` (0 for none) where the device opens at it, else its own
 * default rate, saying so on standard error where one was asked for. */
double captureRate(const char *wanted, double asked);

/* Tunes the capture device `wanted` (its number or part of its name; NULL
 * for the default) at `rate` until tuneInterrupted; its channel `channel`
 * from 1, or with 0 the mono it gives.  A device that cannot be opened or
 * stops ends the program with fail(). */
void tuneDevice(const char *wanted, int channel, double rate, Tuning *t);

/* Plays a sine at `hz` on the playback device `wanted` until
 * tuneInterrupted, faded in and out; once it sounds, says "NAME HZ Hz" on
 * standard output. */
void playTone(const char *wanted, const char *name, double hz);

#endif
