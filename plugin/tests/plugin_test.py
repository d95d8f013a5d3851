#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The LV2 plugin in the reference host library: rendered instrument
notes through plugin/tests/lv2_host.c in blocks of many lengths must give
the notes tunepitch-tune lists, note for note; the reference, mute, other
rates and no allocation inside run() are checked on the way.

    plugin_test.py LV2_HOST TUNEPITCH-TUNE     (LV2_PATH names the bundle's folder; 77 without fluidsynth)
"""
import math
import os
import subprocess
import sys
import tempfile

import audio  # tests/support, on PYTHONPATH


def host(program, path, block, a4=440.0, mute=0):
    result = subprocess.run([program, path, str(block), str(a4), str(mute)], capture_output=True, text=True)
    lines = result.stdout.splitlines()
    notes = [line.split() for line in lines if line[0].isdigit()]
    return result.returncode, notes, lines, result.stderr


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, tuner = sys.argv[1:]
    if not audio.have_fluidsynth():
        print("fluidsynth or the sound font is missing (Debian: fluidsynth, timgm6mb-soundfont): skipped")
        sys.exit(77)
    failures = []

    def check(what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            failures.append(what)

    def healthy(lines):
        return "passthrough ok" in lines and "allocations in run 0" in lines

    with tempfile.TemporaryDirectory() as directory:
        rows = [("piano", [21, 60, 105]), ("nylon guitar", [40, 62, 81]), ("violin", [55, 77, 98]),
                ("cello", [36, 56, 74]), ("trumpet", [54, 68, 80])]
        for instrument, notes in rows:
            path = audio.render(directory, instrument, notes)
            _, listed, _ = audio.tune(tuner, "--list", path)
            for block in (1, 64, 256, 1024, 333, 0):
                code, got, lines, err = host(program, path, block)
                # The median Hz too, where the blocks sample the display
                # often enough for a median (a long block shows one
                # analysis in many).
                same = code == 0 and [g[1] for g in got] == [l[2] for l in listed] and (block == 0 or block > 256 or all(
                    abs(1200 * math.log2(float(g[2]) / float(l[3]))) < 1 for g, l in zip(got, listed)))
                check(f"{instrument} in blocks of {block or 'varying length'}: the notes tunepitch-tune lists",
                      same and healthy(lines), f"{got} vs {listed} {lines[-2:]} {err}")

        # The reference pitch, mute and the rates a host may run at.
        path = os.path.join(directory, "sharp.wav")
        audio.write_float_wav(path, audio.tone([442.0 * 2 ** (10 / 1200)], 1.0, 48000, -6), 48000)
        code, got, lines, err = host(program, path, 256, a4=442.0)
        check("a4 442: 442 Hz + 10 cents is A4", code == 0 and [g[1] for g in got] == ["69"]
              and abs(float(got[0][2]) - 442 * 2 ** (10 / 1200)) < 0.1 and healthy(lines), f"{got} {err}")
        code, got, lines, err = host(program, path, 256, a4=442.0, mute=1)
        check("mute silences the output and keeps tuning", code == 0 and [g[1] for g in got] == ["69"]
              and healthy(lines), f"{got} {lines[-2:]} {err}")
        for rate in (48000, 96000):
            path = audio.render(directory, "cello", [43, 62], rate=rate)
            code, got, lines, err = host(program, path, 512)
            check(f"{rate} Hz: G2 D4", code == 0 and [g[1] for g in got] == ["43", "62"] and healthy(lines),
                  f"{got} {err}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
