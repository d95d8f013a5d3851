#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The plugin in a real-time host: JACK's dummy driver (no sound card),
jalv running the plugin as a JACK client, and sndfile-jackplay playing
rendered notes into it.  jalv's "monitors" command, asked every 40 ms,
must show the notes played, in order.  The notes are rendered where
fluidsynth and a sound font are found, else synthetic tones.

    jack_test.py      (LV2_PATH names the bundle's folder; 77 without jackd, jalv or sndfile-tools)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import audio  # tests/support, on PYTHONPATH
import jack

TOOLS = ("jackd", "jalv", "sndfile-jackplay", "jack_connect", "jack_lsp")


def main():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"skipped: {' '.join(missing)} missing (Debian: jackd2, jalv, sndfile-tools)")
        sys.exit(77)
    env = jack.environment(os.environ, "tunepitch")
    notes = [43, 62, 69]
    processes = []
    try:
        with tempfile.TemporaryDirectory() as directory:
            path = jack.cello_or_tones(directory, notes)
            processes.append(jack.start(env))
            jalv = subprocess.Popen(["jalv", "-n", "tuner", "-x", "urn:tunepitch:tuner"], env=env,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            processes.append(jalv)
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(jalv.stdout), daemon=True)
            reader.start()

            def wait_for_port(port, seconds=10):
                deadline = time.monotonic() + seconds
                while time.monotonic() < deadline:
                    ports = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True).stdout.split()
                    if port in ports:
                        return True
                    time.sleep(0.1)
                return False

            if not wait_for_port("tuner:in"):
                sys.exit(f"jalv did not start the plugin: {''.join(lines)}")
            player = subprocess.Popen(["sndfile-jackplay", path], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            processes.append(player)
            if not wait_for_port("jackplay:out_1"):
                sys.exit("sndfile-jackplay did not start")
            subprocess.run(["jack_connect", "jackplay:out_1", "tuner:in"], env=env, check=True)
            deadline = time.monotonic() + 30
            while player.poll() is None and time.monotonic() < deadline:
                jalv.stdin.write("monitors\n")
                jalv.stdin.flush()
                time.sleep(0.04)
            jalv.stdin.close()
            jalv.wait(timeout=10)
            reader.join(timeout=5)
    finally:
        jack.stop(processes)
    shown = []
    for line in lines:
        if line.startswith("note = "):
            note = round(float(line.split("=")[1]))
            if note >= 0 and (not shown or shown[-1] != note):
                shown.append(note)
    ok = shown == notes
    print(f"{'ok  ' if ok else 'FAIL'} jalv under JACK shows the notes played: {shown}, played {notes}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
