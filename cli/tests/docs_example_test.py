#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""docs/tuner.md's example: makes the sample with the command the page
shows and holds the page to what tunepitch-tune --list really prints for
it.  Exits 77 without sox.

    docs_example_test.py TUNEPITCH-TUNE DOC [--write]

--write puts the output into DOC instead of checking it."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

SAMPLE = "<!-- sample: made by this command; the test docs-example runs it -->\n```sh\n"
OUTPUT = "<!-- output: of tunepitch-tune --list strings.wav, checked by the test docs-example -->\n```text\n"


def block(doc, marker):
    start = doc.index(marker) + len(marker)
    return start, doc.index("```", start)


def main():
    args = sys.argv[1:]
    write = "--write" in args
    args = [a for a in args if a != "--write"]
    if len(args) != 2:
        sys.exit(__doc__)
    tuner, path = os.path.abspath(args[0]), args[1]
    if shutil.which("sox") is None:
        print("skipped: sox is missing (Debian: sox)")
        sys.exit(77)
    with open(path, encoding="utf-8") as f:
        doc = f.read()
    start, end = block(doc, SAMPLE)
    command = shlex.split(doc[start:end].strip())
    if command[:1] != ["sox"] or "strings.wav" not in command:
        sys.exit(f"{path}: the sample's block is not one sox command making strings.wav")
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run(command, cwd=directory, check=True)
        listed = subprocess.run([tuner, "--list", "strings.wav"], cwd=directory, check=True, capture_output=True,
                                text=True).stdout
    start, end = block(doc, OUTPUT)
    if write:
        with open(path, "w", encoding="utf-8") as f:
            f.write(doc[:start] + listed + doc[end:])
        return
    if doc[start:end] != listed:
        sys.exit(f"{path} shows\n{doc[start:end]}but tunepitch-tune --list strings.wav prints\n{listed}"
                 f"(rewrite it with --write)")
    print(f"{path}: the example's output is the one it gives ({len(listed.splitlines())} notes)")


if __name__ == "__main__":
    main()
