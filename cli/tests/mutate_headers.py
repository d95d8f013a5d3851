#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A mutation fuzz of tunepitch-tune's recordings, run by hand (best on a
sanitizer build: cmake --preset asan && cmake --build build/asan):

    mutate_headers.py TUNER [COUNT] [SEED]

Small WAV, Wave64, RF64, AIFF and AU files (sox), each mutated in one to
four bytes of its first 128 (random bytes, 0, 0xff, or a 32- or 64-bit
size set to all ones, 2^31 or 2^63), run with --list in parallel.  Every
run must end within 5 seconds with exit 0, or exit 1 and one line that
starts "tunepitch-tune: " and is not libsndfile's text alone; none may
print a sanitizer's report.  Prints the counts, the slowest run, and each
file that broke a rule (kept in the folder it names).
"""
import concurrent.futures
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

FORMATS = ("wav", "w64", "rf64", "aiff", "au")
# libsndfile's messages that name no fault of the file.
INTERNAL = ("Internal error", "Unspecified internal error", "SF_INFO")


def seeds(directory):
    made = {}
    for kind in FORMATS:
        path = os.path.join(directory, f"seed.{kind}")
        # sox writes RF64 only past 4 GB: a WAV made RF64 by hand instead.
        written = "wav" if kind == "rf64" else kind
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-t", written, "-b", "16", path, "synth", "0.1", "sine",
                        "440"], check=True)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        if kind == "rf64":
            data = rf64_of(data)
        made[kind] = bytes(data)
    return made


def rf64_of(wav):
    """A WAV as RF64: a ds64 chunk with the sizes, the 32-bit ones all ones."""
    at = wav.index(b"data")
    size = struct.unpack("<I", wav[at + 4:at + 8])[0]
    ds64 = struct.pack("<QQQI", len(wav) + 36 - 8, size, size // 2, 0)
    body = wav[12:at] + b"data" + b"\xff" * 4 + wav[at + 8:]
    return b"RF64" + b"\xff" * 4 + b"WAVE" + b"ds64" + struct.pack("<I", len(ds64)) + ds64 + body


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        at = rng.randrange(min(128, len(data)))
        choice = rng.random()
        if choice < 0.5:
            data[at] = rng.randrange(256)
        elif choice < 0.65:
            data[at] = rng.choice((0, 0xFF))
        else:
            width = rng.choice((4, 8))
            value = rng.choice((2**(8 * width) - 1, 2**31, 2**63 if width == 8 else 2**32 - 7))
            data[at:at + width] = value.to_bytes(width, rng.choice(("little", "big")))
    return bytes(data)


def run(tuner, path):
    started = time.monotonic()
    try:
        result = subprocess.run([tuner, "--list", path], capture_output=True, timeout=5)
    except subprocess.TimeoutExpired:
        return path, None, "", time.monotonic() - started
    return path, result.returncode, result.stderr.decode(errors="replace"), time.monotonic() - started


def broken(code, err):
    if code is None:
        return "still running after 5 s"
    if "runtime error" in err or "Sanitizer" in err:
        return "a sanitizer's report"
    if code == 0:
        return None
    lines = err.splitlines()
    if code != 1 or len(lines) != 1 or not lines[0].startswith("tunepitch-tune: "):
        return f"exit {code} with {len(lines)} lines"
    message = lines[0].split(": ", 2)[-1]
    if message.startswith(INTERNAL):
        return "libsndfile's text alone"
    return None


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tuner, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    directory = tempfile.mkdtemp(prefix="tunepitch-mutants-")
    originals = seeds(directory)
    paths = []
    for i in range(count):
        kind = FORMATS[i % len(FORMATS)]
        path = os.path.join(directory, f"{i:05d}.{kind}")
        with open(path, "wb") as f:
            f.write(mutate(originals[kind], rng))
        paths.append(path)
    exits, slowest, bad = {}, (0.0, ""), []
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for path, code, err, seconds in pool.map(lambda p: run(tuner, p), paths):
            exits[code] = exits.get(code, 0) + 1
            slowest = max(slowest, (seconds, path))
            why = broken(code, err)
            if why:
                bad.append((path, why, err.strip()[:300]))
            else:
                os.remove(path)
    print(f"{count} mutated files: exits {dict(sorted(exits.items(), key=str))}; slowest {slowest[0]:.2f} s "
          f"({os.path.basename(slowest[1])}); {len(bad)} broke a rule")
    for path, why, err in bad[:40]:
        print(f"  {path}: {why}: {err}")
    if not bad:
        shutil.rmtree(directory)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
