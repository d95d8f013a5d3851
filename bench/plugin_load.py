#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The LV2 plugin's DSP load: the processor time its run() takes, per
second of audio, at 48 kHz in 256-frame blocks, on rendered instrument
notes (TimGM6mb, fluidsynth) and on silence, measured by the lilv host of
plugin/tests.

    LV2_PATH=build/default/lv2 bench/plugin_load.py build/default/plugin/tests/tunepitch-lv2-host
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tuner"))
import audio  # noqa: E402


def load(host, path):
    best = None
    for _ in range(3):
        out = subprocess.run([host, path, "256", "440", "0"], capture_output=True, text=True, check=True).stdout
        line = next(l for l in out.splitlines() if l.startswith("run seconds"))
        run, seconds = float(line.split()[2]), float(line.split()[4])
        best = run / seconds if best is None else min(best, run / seconds)
    return 100 * best


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    host = sys.argv[1]
    with tempfile.TemporaryDirectory() as directory:
        print("| Sound at 48 kHz, 256-frame blocks | DSP load (run() time per second of audio, best of 3) |")
        print("|---|---|")
        for instrument in ("piano", "nylon guitar", "violin", "cello"):
            program, low, high = audio.INSTRUMENTS[instrument]
            path = audio.render(directory, instrument, list(range(low, high + 1, 4)), rate=48000)
            print(f"| {instrument}, every fourth note of its range | {load(host, path):.2f} % of one core |")
        path = os.path.join(directory, "silence.wav")
        audio.write_float_wav(path, [0.0] * 48000 * 10, 48000)
        print(f"| digital silence | {load(host, path):.2f} % of one core |")


if __name__ == "__main__":
    main()
