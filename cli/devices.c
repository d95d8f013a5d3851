/* SPDX-License-Identifier: MIT */
/* For dup. */
#define _POSIX_C_SOURCE 200809L /* NOLINT(bugprone-reserved-identifier) */

#include "devices.h"

#include <ctype.h>
#include <math.h>
#include <portaudio.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "report.h"

/* The reference tone: -12 dBFS, faded in and out over 20 ms so that it
 * starts and stops without a click. */
#define TONE_PEAK 0.25
#define TONE_FADE_SECONDS 0.02
#define PI 3.14159265358979323846

/* Both pairs of calls are undone in reverse order before the result is examined, so the message of
   fail() is written after quietEnd() has run. A failure here goes to fail() and not failAudio(),
   which would end a PortAudio that never started. */
static void startPortAudio(void) {
    const sigset_t mask = tuneHoldInterrupts();
    const int saved = quietStart();
    const PaError e = Pa_Initialize();
    quietEnd(saved);
    tuneReleaseInterrupts(mask);
    if (e != paNoError) fail("cannot start PortAudio: %s", Pa_GetErrorText(e));
}

/* Pa_Terminate() also closes any stream still open, which is why no caller closes its own. Every
   PaDeviceInfo pointer, and the name in it, is dead afterwards, so messages that use one must be
   formatted before this. */
static void stopPortAudio(void) {
    const sigset_t mask = tuneHoldInterrupts();
    const int saved = quietStart();
    Pa_Terminate();
    quietEnd(saved);
    tuneReleaseInterrupts(mask);
}

/* PortAudio's failures end the program after PortAudio has ended. */
TUNE_PRINTF(1, 2) TUNE_NORETURN static void failAudio(const char *format, ...) {
    /* Formatted first: device names belong to PortAudio. */
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    stopPortAudio();
    /* Passed through "%s" because the finished message may hold a device name with a percent sign
       in it, which must not be read as a conversion. */
    fail("%s", message);
}

/* A count of 0 means that the device does not work in that direction; callers test for less than
   1. */
static int channelsOf(const PaDeviceInfo *info, int input) {
    return input ? info->maxInputChannels : info->maxOutputChannels;
}

/* Tries `part` at each position of `text`, byte by byte. The casts keep bytes above 127 from
   reaching tolower() as negative values, for which it is undefined. */
static int containsIgnoringCase(const char *text, const char *part) {
    const size_t n = strlen(part);
    for (; *text != '\0'; ++text) {
        size_t i = 0;
        while (i < n && text[i] != '\0' && tolower((unsigned char)text[i]) == tolower((unsigned char)part[i])) ++i;
        if (i == n) return 1;
    }
    /* Reached with an empty `part` only if `text` is empty too; otherwise the first position has
       already matched. */
    return n == 0;
}

/* An empty string is not a number, so chooseDevice() searches for it as a name, and it matches
   every device of the direction. */
static int allDigits(const char *text) {
    if (*text == '\0') return 0;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9') return 0;
    return 1;
}

/* The device `wanted` names, for capture (`input`) or playback: its number,
 * or the one device of that direction whose name holds it (ignoring case;
 * a name equal to it wins over names that hold it).  NULL: the default. */
static PaDeviceIndex chooseDevice(const char *wanted, int input) {
    const char *what = input ? "capture" : "playback";
    const PaDeviceIndex count = Pa_GetDeviceCount();
    if (wanted == NULL) {
        const PaDeviceIndex d = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
        if (d == paNoDevice) failAudio("no %s device", what);
        return d;
    }
    if (allDigits(wanted)) {
        /* At most five characters are converted, so the value is no more than 99999 and fits a
           PaDeviceIndex. Anything longer, "000001" included, becomes -1 and is refused below. */
        const long n = strlen(wanted) < 6 ? strtol(wanted, NULL, 10) : -1;
        if (n < 0 || n >= count) failAudio("--device %s: no device has that number (0 to %d)", wanted, count - 1);
        if (channelsOf(Pa_GetDeviceInfo((PaDeviceIndex)n), input) < 1)
            failAudio("--device %s: %s has no %s channel", wanted, Pa_GetDeviceInfo((PaDeviceIndex)n)->name, what);
        return (PaDeviceIndex)n;
    }
    PaDeviceIndex found = paNoDevice;
    int matches = 0;
    for (PaDeviceIndex d = 0; d < count; ++d) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(d);
        if (channelsOf(info, input) < 1 || !containsIgnoringCase(info->name, wanted)) continue;
        /* This comparison heeds case and ends the search at once, whatever partial matches were
           counted before. Of two devices with the very same name, the lower number is taken. */
        if (strcmp(info->name, wanted) == 0) return d;
        /* Holds the last match, which is the answer only when `matches` ends at 1. */
        found = d;
        ++matches;
    }
    if (matches == 0) failAudio("--device %s: no %s device's name holds it (--list-devices lists them)", wanted, what);
    if (matches > 1) {
        char names[1024] = "";
        for (PaDeviceIndex d = 0; d < count; ++d) {
            const PaDeviceInfo *info = Pa_GetDeviceInfo(d);
            if (channelsOf(info, input) < 1 || !containsIgnoringCase(info->name, wanted)) continue;
            /* `used` stays below the size of `names`, since snprintf() always terminates it: a
               long list is cut short rather than overrun. */
            const size_t used = strlen(names);
            snprintf(names + used, sizeof names - used, "%s%d %s", used ? ", " : "", d, info->name);
        }
        failAudio("--device %s: %d %s devices match (%s); give its number or more of its name", wanted, matches, what,
                  names);
    }
    return found;
}

/* A device's own rate where the tuner takes it. */
static double rateOf(const PaDeviceInfo *info) {
    const double rate = info->defaultSampleRate;
    return rate >= TUNEPITCH_TUNER_MIN_RATE && rate <= TUNEPITCH_TUNER_MAX_RATE ? rate : 48000.0;
}

void listDevices(void) {
    startPortAudio();
    const PaDeviceIndex count = Pa_GetDeviceCount();
    /* A negative count is a PaError code, hence its use as one in the message. */
    if (count < 0) failAudio("cannot list the devices: %s", Pa_GetErrorText(count));
    const PaDeviceIndex in = Pa_GetDefaultInputDevice(), out = Pa_GetDefaultOutputDevice();
    emit("number  inputs  outputs  rate    default  name\n");
    for (PaDeviceIndex d = 0; d < count; ++d) {
        const PaDeviceInfo *info = Pa_GetDeviceInfo(d);
        /* With no default device the index is paNoDevice, which is negative and equals no `d`. */
        const char *marks = d == in && d == out ? "in,out" : d == in ? "in" : d == out ? "out" : "-";
        emit("%6d  %6d  %7d  %6.0f  %-7s  %s\n", d, info->maxInputChannels, info->maxOutputChannels,
             info->defaultSampleRate, marks, info->name);
    }
    stopPortAudio();
}

/* The zeroed structure leaves the host-specific pointer NULL. paFloat32 without the
   non-interleaved flag gives interleaved frames, the layout toMono() and playTone() work with. */
static PaStreamParameters parameters(PaDeviceIndex device, int input, int channels) {
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    PaStreamParameters p;
    memset(&p, 0, sizeof p);
    p.device = device;
    p.channelCount = channels;
    p.sampleFormat = paFloat32;
    p.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultHighOutputLatency;
    return p;
}

/* Opens a device's stream: `channels` of input, or of output.  The only
 * output is the reference tone, which gains nothing from a short buffer
 * and with a long one rides out a busy machine without a gap. */
static PaStream *openStream(PaDeviceIndex device, int input, int channels, double rate, unsigned long frames) {
    const PaStreamParameters p = parameters(device, input, channels);
    PaStream *stream = NULL;
    const sigset_t mask = tuneHoldInterrupts();
    const int saved = quietStart();
    /* Without a callback the stream is a blocking one, served by Pa_ReadStream() and
       Pa_WriteStream(). `e` then carries the failure of either opening or starting. */
    PaError e = Pa_OpenStream(&stream, input ? &p : NULL, input ? NULL : &p, rate, frames, paNoFlag, NULL, NULL);
    if (e == paNoError) e = Pa_StartStream(stream);
    quietEnd(saved);
    tuneReleaseInterrupts(mask);
    if (e != paNoError) failAudio("cannot open %s: %s", Pa_GetDeviceInfo(device)->name, Pa_GetErrorText(e));
    return stream;
}

double captureRate(const char *wanted, double asked) {
    startPortAudio();
    const PaDeviceIndex device = chooseDevice(wanted, 1);
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    double rate = rateOf(info);
    if (asked > 0.0) {
        const PaStreamParameters p = parameters(device, 1, 1);
        const sigset_t mask = tuneHoldInterrupts();
        const int saved = quietStart();
        const PaError e = Pa_IsFormatSupported(&p, NULL, asked);
        quietEnd(saved);
        tuneReleaseInterrupts(mask);
        if (e == paFormatIsSupported)
            rate = asked;
        else
            warn("--rate %.0f: %s does not open at %.0f Hz (%s); tuning at its own %.0f Hz", asked, info->name, asked,
                 Pa_GetErrorText(e), rate);
    }
    /* Ended only now because the warning above still uses `info->name`. tuneDevice() starts
       PortAudio and chooses the device afresh. */
    stopPortAudio();
    return rate;
}

void tuneDevice(const char *wanted, int channel, double rate, Tuning *t) {
    startPortAudio();
    const PaDeviceIndex device = chooseDevice(wanted, 1);
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    /* One channel as the device mixes it; for --channel N at least two,
     * so that the device does not mix them into the first. */
    const int channels = channel == 0 ? 1 : channel > 1 || info->maxInputChannels < 2 ? channel : 2;
    /* Channel 3 of an 8-input device opens 3 channels, and toMono() picks the last of each frame;
       channel 1 there opens 2. Channel 0 always passes this check. */
    if (channel > info->maxInputChannels)
        failAudio("--channel %d: %s has %d input channel%s", channel, info->name, info->maxInputChannels,
                  info->maxInputChannels == 1 ? "" : "s");
    size_t hop = tunepitchTunerHop(t->tuner);
    /* The buffers below hold BLOCK frames, so no read may be longer. */
    if (hop > BLOCK) hop = BLOCK;
    PaStream *stream = openStream(device, 1, channels, rate, hop);
    /* PortAudio opens at the rate asked or fails, but a host may round it:
     * the tuner's rate must be the stream's. */
    const PaStreamInfo *opened = Pa_GetStreamInfo(stream);
    if (opened != NULL && fabs(opened->sampleRate - rate) > 0.5)
        failAudio("%s opened at %.0f Hz, not the %.0f Hz asked for", info->name, opened->sampleRate, rate);
    /* Static because `frames` takes 4096 * 64 * 4 bytes, 1 MiB, too much to put on the stack
       lightly. `channel` must not exceed MAX_CHANNELS for a read to fit. */
    static float frames[BLOCK * MAX_CHANNELS], mono[BLOCK];
    PaError e = paNoError;
    while (!tuneInterrupted) {
        e = Pa_ReadStream(stream, frames, hop);
        /* An overflow means that earlier input was lost, but this block is still filled and is
           used; any other error ends the capture. */
        if (e != paNoError && e != paInputOverflowed) break;
        toMono(frames, hop, channels, channel, mono);
        tuningFeed(t, mono, hop);
    }
    stopPortAudio();
    /* An interrupt is the normal end and returns to the caller. PortAudio has already ended here,
       so this is fail() and not failAudio(). */
    if (!tuneInterrupted) fail("capture stopped: %s", Pa_GetErrorText(e));
}

void playTone(const char *wanted, const char *name, double hz) {
    startPortAudio();
    const PaDeviceIndex device = chooseDevice(wanted, 0);
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    const int channels = info->maxOutputChannels < 2 ? 1 : 2;
    const double rate = rateOf(info);
    enum { FRAMES = 512 };
    PaStream *stream = openStream(device, 0, channels, rate, FRAMES);
    emit("%s %.2f Hz\n", name, hz);
    /* Flushed before the loop, which runs until the interrupt, so that a reader on a pipe sees the
       line while the tone sounds. */
    flushOut();
    static float block[FRAMES * 2];
    /* `step` is the phase advance per frame in radians and `fade` the ramp's length in frames: 440
       Hz at 48000 Hz gives about 0.0576 and 960. */
    const double step = 2.0 * PI * hz / rate, fade = TONE_FADE_SECONDS * rate;
    double phase = 0.0, gain = 0.0;
    /* An interrupt does not end the loop at once: blocks are written until the gain is back at 0.
       From full gain at 48000 Hz, 960 frames of fade take two blocks of 512. */
    for (int stopping = 0; !stopping || gain > 0.0;) {
        stopping = tuneInterrupted;
        for (int i = 0; i < FRAMES; ++i) {
            gain += (stopping ? -1.0 : 1.0) / fade;
            gain = gain < 0.0 ? 0.0 : gain > 1.0 ? 1.0 : gain;
            const float s = (float)(TONE_PEAK * gain * sin(phase));
            /* Carried from block to block, so the sine has no jump between them, and wrapped so
               that sin() keeps its precision however long the tone lasts. */
            phase = fmod(phase + step, 2.0 * PI);
            for (int c = 0; c < channels; ++c) block[i * channels + c] = s;
        }
        /* Blocks until the device has room, which paces the loop. An underflow is a gap already
           past, and playing goes on. */
        const PaError e = Pa_WriteStream(stream, block, FRAMES);
        if (e != paNoError && e != paOutputUnderflowed) failAudio("playback stopped: %s", Pa_GetErrorText(e));
    }
    /* Waits for the buffers already written to play out. Ending PortAudio straight away would
       discard them, and the fade-out with them. */
    Pa_StopStream(stream);
    stopPortAudio();
}
