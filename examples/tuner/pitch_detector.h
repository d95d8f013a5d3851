/* SPDX-License-Identifier: MIT */
/*
 * A YIN-style pitch detector for the example tuners: the difference
 * function computed by FFT (kissfft), cumulative mean normalisation, an
 * absolute threshold with parabolic interpolation, and a level gate, so
 * that silence and noise give no pitch.  It is the host's part of a tuner;
 * the library only names what it measures.
 */
#ifndef TUNEPITCH_PITCH_DETECTOR_H
#define TUNEPITCH_PITCH_DETECTOR_H

#include <stddef.h>

typedef struct PitchDetector PitchDetector;

/* The lowest and highest pitches it looks for: piano A0 (27.5 Hz) to C8
 * (4186 Hz) with a margin. */
#define PITCH_DETECTOR_LOWEST_HZ 25.0
#define PITCH_DETECTOR_HIGHEST_HZ 5000.0

/* A detector for a sample rate; NULL if the rate is outside 8000..192000
 * or memory runs out.  Allocates once, here. */
PitchDetector *pitchDetectorCreate(double sampleRate);
void pitchDetectorDestroy(PitchDetector *detector);

/* How many samples one analysis reads, and how far successive analyses of
 * a stream are apart. */
size_t pitchDetectorWindow(const PitchDetector *detector);
size_t pitchDetectorHop(const PitchDetector *detector);

/* The fundamental frequency in hertz of the pitchDetectorWindow() samples
 * at `samples` (mono, full scale +-1), or 0.0 for silence, noise or no
 * clear period. */
double pitchDetectorAnalyse(PitchDetector *detector, const float *samples);

#endif /* TUNEPITCH_PITCH_DETECTOR_H */
