#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The examples of docs/tuner.md and the README: makes each sample with
the sox command a page shows and holds every output block to what the
tunepitch-tune command its marker names really prints for it.  Exits 77
without sox.

    docs_example_test.py TUNEPITCH-TUNE DOC... [--write]

A sample is a ```sh block of sox commands after
    <!-- sample: made by this command; the test docs-example runs it -->
and an output a ```text block after
    <!-- output: of tunepitch-tune ARGS, checked by the test docs-example -->
--write puts the outputs into each DOC instead of checking them."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SAMPLE = re.compile(r"<!-- sample: made by this command; the test docs-example runs it -->\n\s*```sh\n(.*?)\s*```",
                    re.S)
OUTPUT = re.compile(r"<!-- output: of tunepitch-tune ([^,]*), checked by the test docs-example -->\n(\s*)```text\n"
                    r"(.*?)(\s*)```", re.S)


def dedent(block, indent):
    return "".join(line[len(indent):] if line.startswith(indent) else line for line in block.splitlines(True))


def main():
    args = sys.argv[1:]
    write = "--write" in args
    args = [a for a in args if a != "--write"]
    if len(args) < 2:
        sys.exit(__doc__)
    tuner, paths = os.path.abspath(args[0]), args[1:]
    if shutil.which("sox") is None:
        print("skipped: sox is missing (Debian: sox)")
        sys.exit(77)
    failed = False
    for path in paths:
        with open(path, encoding="utf-8") as f:
            doc = f.read()
        outputs = list(OUTPUT.finditer(doc))
        if not outputs:
            sys.exit(f"{path}: no output block to check")
        with tempfile.TemporaryDirectory() as directory:
            for sample in SAMPLE.finditer(doc):
                for line in sample.group(1).splitlines():
                    command = shlex.split(line)
                    if command[:1] != ["sox"]:
                        sys.exit(f"{path}: a sample's block holds a line that is not a sox command: {line}")
                    subprocess.run(command, cwd=directory, check=True)
            printed = []
            for output in outputs:
                result = subprocess.run([tuner, *shlex.split(output.group(1))], cwd=directory, capture_output=True,
                                        text=True)
                if result.returncode != 0:
                    sys.exit(f"{path}: tunepitch-tune {output.group(1)} fails: {result.stderr}")
                printed.append(result.stdout)
        if write:
            for output, text in reversed(list(zip(outputs, printed))):
                indent = output.group(2).rsplit("\n", 1)[-1]
                block = "".join(indent + line for line in text.splitlines(True))
                doc = doc[:output.start(3)] + block + indent + doc[output.end(4):]
            with open(path, "w", encoding="utf-8") as f:
                f.write(doc)
            print(f"{path}: wrote {len(outputs)} outputs")
            continue
        for output, text in zip(outputs, printed):
            indent = output.group(2).rsplit("\n", 1)[-1]
            shown = dedent(output.group(3), indent)
            if shown != text.rstrip("\n"):
                print(f"{path} shows for tunepitch-tune {output.group(1)}\n{shown}\nbut it prints\n{text}"
                      f"(rewrite it with --write)", file=sys.stderr)
                failed = True
        if not failed:
            print(f"{path}: the {len(outputs)} examples' outputs are the ones they give")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
