#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the README's Quick start as written, against a build: its shell
blocks in order, in a scratch folder where build/default is that build,
but for the lines that install packages, unpack or clone the sources,
configure and build (what made the build), serve the page until stopped,
or run the plugin in jalv, which waits for a user's commands (the
plugin's jack-host test runs that path: jalv, sndfile-jackplay and
jack_connect).  Those lines must still connect the sample to the plugin's
JACK input by the names jalv gives.  Exits 77 without sox.

    readme_quickstart_test.py README BUILD_DIR"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = re.compile(r"^(apt-get|tar |git |cmake |python3 -m http\.server)")
JACK = re.compile(r"\bjack|\bjalv\b|sndfile-jackplay")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    readme, build = sys.argv[1], os.path.abspath(sys.argv[2])
    text = open(readme, encoding="utf-8").read()
    section = text[text.index("## Quick start"):]
    section = section[:section.index("\n## ", 1)]
    lines = [line for block in re.findall(r"```sh\n(.*?)```", section, re.S) for line in block.splitlines()]
    jack = "\n".join(line for line in lines if JACK.search(line))
    for needed in ("jalv urn:tunepitch:tuner", "sndfile-jackplay strings.wav",
                   'jack_connect jackplay:out_1 "tunepitch tuner:in"'):
        if needed not in jack:
            sys.exit(f"the Quick start's JACK lines lack {needed}")
    if shutil.which("sox") is None:
        print("skipped: sox is missing (Debian: sox)")
        sys.exit(77)
    run = [line for line in lines if not SKIPPED.match(line) and not JACK.search(line)]
    with tempfile.TemporaryDirectory() as scratch:
        os.makedirs(f"{scratch}/build")
        os.symlink(build, f"{scratch}/build/default")
        script = "set -e\n" + "\n".join(run) + "\n"
        print(script, flush=True)
        result = subprocess.run(["bash", "-c", script], cwd=scratch, stdin=subprocess.DEVNULL, timeout=120)
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
