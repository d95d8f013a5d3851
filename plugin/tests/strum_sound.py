# SPDX-License-Identifier: MIT
"""A guitar strum for the plugin's tests, made with numpy: stretched
plucks (partials n f0 sqrt(1 + B n^2) up to 4 kHz at 1/n, the higher
dying sooner), down, 12 ms apart from AT seconds, some strings detuned
and D3 not played, ringing to 2 s; then D3 alone for 1.5 s."""
import math

import audio  # tests/support, on PYTHONPATH

RATE, B, AT, GAP = 48000, 1e-4, 0.1, 0.012
NOTES = {6: 40, 5: 45, 4: 50, 3: 55, 2: 59, 1: 64}  # guitar standard, by string
DETUNES = {6: -20, 5: 30, 4: None, 3: 10, 2: 15, 1: -30}  # cents, None for not played
STRUM_ENDS = 2.0  # seconds: then D3 alone
# A stretched string's fundamental partial lies sqrt(1 + B) above its f0.
STRETCH = 1200 * math.log2(math.sqrt(1 + B))


def write(path):
    """Writes the sound as 32-bit float WAV; False without numpy."""
    try:
        import numpy
    except ImportError:
        return False

    def pluck(f0, seconds):
        t = numpy.arange(int(seconds * RATE)) / RATE
        out = numpy.zeros_like(t)
        for n in range(1, int(4000 / f0) + 1):
            out += 0.05 / n * numpy.exp(-(1 + 0.4 * n) * t) * numpy.sin(
                2 * numpy.pi * n * f0 * math.sqrt(1 + B * n * n) * t + 0.9 * n)
        return out

    strum = numpy.zeros(int(STRUM_ENDS * RATE))
    for order, string in enumerate(s for s in (6, 5, 4, 3, 2, 1) if DETUNES[s] is not None):
        start = int((AT + GAP * order) * RATE)
        strum[start:] += pluck(audio.hz_of(NOTES[string], DETUNES[string]), STRUM_ENDS - start / RATE)[:len(strum) - start]
    alone = pluck(audio.hz_of(NOTES[4]), 1.5)
    audio.write_float_wav(path, numpy.concatenate([strum, alone]).astype(numpy.float32).tolist(), RATE)
    return True
