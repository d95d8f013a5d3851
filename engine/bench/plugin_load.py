#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The LV2 plugin against tunepitch-tune, and its DSP load.  First, every
note of each instrument's range (the tuner's real-note table, TimGM6mb)
through the plugin in the lilv host of plugin/tests, in 256-frame blocks,
and through tunepitch-tune --list: the notes each reports, in order, must
be the same.  Then the processor time run() takes per second of audio, at
48 kHz in 256-frame blocks, on rendered notes and on silence; and against
x42's tuner (x42-plugins), both in the same host (tunepitch-lv2-load,
built beside the host) in 256- and 64-frame blocks.

    LV2_PATH=$PWD/build/default/lv2 engine/bench/plugin_load.py build/default/plugin/tests/tunepitch-lv2-host \
        build/default/cli/tunepitch-tune [--check DOC | --write DOC]

--check fails unless DOC shows every row of the agreement table as
measured, and skips the load, a time for reading only; it exits 77
without fluidsynth and TimGM6mb.  --write rewrites DOC's tables, the load
too, between its markers.
"""
import contextlib
import io
import itertools
import math
import os
import subprocess
import sys
import tempfile

import audio  # tests/support, on PYTHONPATH
import figures


def load(host, path):
    best = None
    for _ in range(3):
        out = subprocess.run([host, path, "256", "440", "0"], capture_output=True, text=True, check=True).stdout
        line = next(l for l in out.splitlines() if l.startswith("run seconds"))
        run, seconds = float(line.split()[2]), float(line.split()[4])
        best = run / seconds if best is None else min(best, run / seconds)
    return 100 * best


PEER = "http://gareus.org/oss/lv2/tuna#one"  # x42's instrument tuner


def compared(host, directory):
    """Each plugin's load in the same generic host, taken in turns, best
    of three; lilv also looks where plugins are installed."""
    loader = os.path.join(os.path.dirname(os.path.abspath(host)), "tunepitch-lv2-load")
    if not os.path.exists(loader):
        print(f"({loader} is not built: no comparison with x42's tuner)")
        return
    env = dict(os.environ)
    env["LV2_PATH"] = ":".join(p for p in (env.get("LV2_PATH"), os.path.expanduser("~/.lv2"), "/usr/local/lib/lv2",
                                            "/usr/lib/lv2") if p)
    path = audio.render(directory, "piano", list(range(21, 109, 4)), rate=48000)

    def load(uri, block):
        done = subprocess.run([loader, uri, path, str(block)], env=env, capture_output=True, text=True)
        if done.returncode != 0:
            return None
        run, seconds = float(done.stdout.split()[2]), float(done.stdout.split()[4])
        return run / seconds

    if load(PEER, 256) is None:
        print("(x42's tuner, from x42-plugins, is not installed: no comparison with it)")
        return
    print("Piano at 48 kHz, every fourth note from A0, in the same host, best of three in turns:\n")
    print("| Block | tunepitch's load | x42's tuner's load | Ratio | Goal |")
    print("|---|---|---|---|---|")
    for block, goal in ((256, 0.5), (64, 0.1)):
        best = {}
        for _ in range(3):
            for uri in ("urn:tunepitch:tuner", PEER):
                best[uri] = min(best.get(uri, math.inf), load(uri, block))
        ours, theirs = best["urn:tunepitch:tuner"], best[PEER]
        print(f"| {block} frames | {100 * ours:.2f} % | {100 * theirs:.2f} % | {ours / theirs:.3f} | at most {goal} |")


def agreement(host, tuner, directory):
    print("| Instrument (TimGM6mb) | Notes played | Notes tunepitch-tune lists | The plugin's, the same |")
    print("|---|---|---|---|")
    total = same = 0
    for instrument, (program, low, high) in audio.INSTRUMENTS.items():
        path = audio.render(directory, instrument, list(range(low, high + 1)))
        _, listed, _ = audio.tune(tuner, "--list", path)
        out = subprocess.run([host, path, "256", "440", "0"], capture_output=True, text=True, check=True).stdout
        # The note port cannot show the held note struck again, which
        # tunepitch-tune lists as a new note: repeats are compared as one.
        plugin = [k for k, _ in itertools.groupby(line.split()[1] for line in out.splitlines() if line[:1].isdigit())]
        expected = [k for k, _ in itertools.groupby(fields[2] for fields in listed)]
        agree = plugin == expected
        total += 1
        same += agree
        print(f"| {instrument} ({program}) | {high - low + 1} | {len(expected)} | "
              f"{'yes' if agree else f'no: {len(plugin)} notes'} |")
    print(f"\n{same} of {total} instruments: the plugin reports exactly the notes tunepitch-tune lists.\n")


def main():
    args = sys.argv[1:]
    doc = figures.take_option(args, "--check", __doc__)
    written = figures.take_option(args, "--write", __doc__)
    if len(args) != 2:
        sys.exit(__doc__)
    host, tuner = args
    if (doc or written) and not audio.have_fluidsynth():
        print("fluidsynth and TimGM6mb (timgm6mb-soundfont) are needed: skipped")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as directory:
        table = io.StringIO()
        with contextlib.redirect_stdout(table):
            agreement(host, tuner, directory)
        sys.stdout.write(table.getvalue())
        if doc:
            figures.check_rows(doc, table.getvalue())
            return
        loads = io.StringIO()
        with contextlib.redirect_stdout(loads):
            print("| Sound at 48 kHz, 256-frame blocks | DSP load (run() time per second of audio, best of 3) |")
            print("|---|---|")
            for instrument in ("piano", "nylon guitar", "violin", "cello"):
                program, low, high = audio.INSTRUMENTS[instrument]
                path = audio.render(directory, instrument, list(range(low, high + 1, 4)), rate=48000)
                print(f"| {instrument}, every fourth note of its range | {load(host, path):.2f} % of one core |")
            path = os.path.join(directory, "silence.wav")
            audio.write_float_wav(path, [0.0] * 48000 * 10, 48000)
            print(f"| digital silence | {load(host, path):.2f} % of one core |")
            print()
            compared(host, directory)
        sys.stdout.write(loads.getvalue())
        if written:
            figures.write_between(written, "plugin_load.py", table.getvalue() + loads.getvalue())


if __name__ == "__main__":
    main()
