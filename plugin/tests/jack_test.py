#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The plugin in a real-time host: JACK's dummy driver (no sound card),
jalv running the plugin as a JACK client, and sndfile-jackplay playing
rendered notes into it.  jalv's "monitors" command, asked every 40 ms,
must show the notes played, in order.

    jack_test.py      (LV2_PATH names the bundle's folder; 77 without jackd, jalv, sndfile-tools or fluidsynth)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import audio  # tests/support, on PYTHONPATH

TOOLS = ("jackd", "jalv", "sndfile-jackplay", "jack_connect", "jack_lsp")


def main():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing or not audio.have_fluidsynth():
        print(f"skipped: {' '.join(missing) or 'fluidsynth or the sound font'} missing "
              "(Debian: jackd2, jalv, sndfile-tools, fluidsynth, timgm6mb-soundfont)")
        sys.exit(77)
    env = dict(os.environ, JACK_NO_AUDIO_RESERVATION="1", JACK_DEFAULT_SERVER=f"tunepitch-{os.getpid()}")
    notes = [43, 62, 69]
    processes = []
    try:
        with tempfile.TemporaryDirectory() as directory:
            path = audio.render(directory, "cello", notes, rate=48000)
            jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy",
                                      "-r", "48000", "-p", "256"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            processes.append(jackd)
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
        for p in reversed(processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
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
