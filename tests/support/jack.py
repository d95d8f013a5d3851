# SPDX-License-Identifier: MIT
"""A private JACK server on the dummy driver, for the tests that run the
plugin in a JACK host, and the notes they play into it."""
import os
import subprocess
import sys
import tempfile
import time

import audio


def environment(base, name):
    """`base` with a server of this process's own, which no client may
    start by itself."""
    return dict(base, JACK_NO_AUDIO_RESERVATION="1", JACK_NO_START_SERVER="1",
                JACK_DEFAULT_SERVER=f"{name}-{os.getpid()}")


def start(env, rate=48000, period=256):
    """jackd, returned once a client can reach it: a client started before
    would start a server of its own on a sound card."""
    # Its messages go to a file: a pipe nobody reads would stall it.
    log = tempfile.TemporaryFile(mode="w+")
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"], "-d", "dummy",
                              "-r", str(rate), "-p", str(period)], env=env, stdout=subprocess.DEVNULL,
                             stderr=log)
    # A loaded 2-core machine can take seconds to bring a server up, so the
    # wait ends on the server's exit or a generous deadline.
    deadline = time.monotonic() + 60
    while subprocess.run(["jack_lsp"], env=env, capture_output=True).returncode != 0:
        if jackd.poll() is not None:
            log.seek(0)
            sys.exit(f"jackd exited with {jackd.returncode}: {log.read().strip()}")
        if time.monotonic() > deadline:
            jackd.kill()
            sys.exit("jackd did not start within 60 s")
        time.sleep(0.1)
    return jackd


def stop(processes):
    """Ends the test's programs, the last started first."""
    for p in reversed(processes):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()


def cello_or_tones(directory, notes, rate=48000):
    """The cello's notes rendered where fluidsynth can, else tones of three
    harmonics, so that the tests need no sound font."""
    if audio.have_fluidsynth():
        return audio.render(directory, "cello", notes, rate=rate)
    print("fluidsynth or the sound font is missing: synthetic tones instead of rendered notes")
    path = os.path.join(directory, "tones.wav")
    audio.write_float_wav(path, audio.tone([audio.hz_of(n) for n in notes], 1.0, rate, -6, harmonics=(1, 2, 3)), rate)
    return path
