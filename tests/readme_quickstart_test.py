#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the README's Quick start as written, against a build: its shell
blocks in order, in a scratch folder where build/default is that build,
but for the lines that install packages, configure and build (what made
the build) or serve the page until stopped.  The lines that get the
sources run on their own: the tar line on the source release that
scripts/source-release.sh makes, the clone line with REPO set to this
tree (neither where the tree is no clone).  jalv reads what a user types:
"monitors", every 0.1 s, until it has shown the notes that tunepitch-tune
lists for the sample; then its input ends, as with Ctrl-D.  The JACK
server is the test's own.  Exits 77 without sox, and after the other
lines without the JACK tools or in a sanitizer's build.

    readme_quickstart_test.py README BUILD_DIR"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import jack  # noqa: E402

SKIPPED = re.compile(r"^(apt-get|cmake |python3 -m http\.server)")
SOURCES = re.compile(r"^(tar |git clone )")
JACK = re.compile(r"\bjack|\bjalv\b|sndfile-jackplay")
JACK_TOOLS = ("jackd", "jack_wait", "jack_lsp", "jack_connect", "jalv", "sndfile-jackplay")


def run_sources(lines, source, scratch):
    """Each line that gets the sources, in a folder of its own: it must
    leave the shell in a tree with the top CMakeLists.txt."""
    if subprocess.run(["git", "-C", source, "rev-parse", "--git-dir"], capture_output=True).returncode != 0:
        print("the source tree is no clone: its tar and clone lines not run")
        return True
    ok = True
    for line in lines:
        folder = tempfile.mkdtemp(dir=scratch)
        env = dict(os.environ, REPO=source)
        if line.startswith("tar "):
            subprocess.run([os.path.join(source, "scripts", "source-release.sh"), folder], check=True,
                           stdout=subprocess.DEVNULL)
        result = subprocess.run(["bash", "-c", f"set -e\n{line}\ntest -f CMakeLists.txt"], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        print(f"{'ok  ' if result.returncode == 0 else 'FAIL'} {line}")
        if result.returncode != 0:
            print(result.stdout + result.stderr)
            ok = False
    return ok


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    readme, build = sys.argv[1], os.path.abspath(sys.argv[2])
    source = os.path.dirname(os.path.abspath(readme))
    text = open(readme, encoding="utf-8").read()
    section = text[text.index("## Quick start"):]
    section = section[:section.index("\n## ", 1)]
    lines = [line for block in re.findall(r"```sh\n(.*?)```", section, re.S) for line in block.splitlines()]
    jack_lines = "\n".join(line for line in lines if JACK.search(line))
    for needed in ("jalv urn:tunepitch:tuner", "sndfile-jackplay strings.wav",
                   'jack_connect jackplay:out_1 "tunepitch tuner:in"'):
        if needed not in jack_lines:
            sys.exit(f"the Quick start's JACK lines lack {needed}")
    if shutil.which("sox") is None:
        print("skipped: sox is missing (Debian: sox)")
        sys.exit(77)
    missing = [tool for tool in JACK_TOOLS if shutil.which(tool) is None]
    if os.environ.get("TUNEPITCH_SANITIZER"):
        # jalv has no sanitizer's runtime for the plugin it would load.
        missing = [f"a host for a plugin built with the {os.environ['TUNEPITCH_SANITIZER']} sanitizer"]
    else:
        missing = [f"{tool} (Debian: jackd2, jalv, sndfile-tools)" for tool in missing]
    run = [line for line in lines if not SKIPPED.match(line) and not SOURCES.match(line)
           and not (missing and JACK.search(line))]
    with tempfile.TemporaryDirectory() as scratch:
        ok = run_sources([line for line in lines if SOURCES.match(line)], source, scratch)
        work = os.path.join(scratch, "work")
        os.makedirs(f"{work}/build")
        os.symlink(build, f"{work}/build/default")
        script = "set -e\n" + "\n".join(run) + "\n"
        print(script, flush=True)
        # The server goes also when a line fails before the README's kill.
        script = 'trap \'[ -z "${jackd:-}" ] || kill "$jackd" 2>/dev/null\' EXIT\n' + script
        env = jack.environment(os.environ, "readme")
        shell = subprocess.Popen(["bash", "-c", script], cwd=work, env=env, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        output = []
        reader = threading.Thread(target=lambda: output.extend(shell.stdout), daemon=True)
        reader.start()
        try:
            if not missing:
                def played():  # the MIDI column of the Quick start's own tunepitch-tune --list
                    return [int(m[1]) for line in list(output)
                            for m in [re.match(r"[0-9.]+ [A-G]#?-?[0-9]+ ([0-9]+) ", line)] if m]

                def shown():
                    # From the plugin's first "no note" on: before its first
                    # block the port holds 0.
                    notes, running = [], False
                    for line in list(output):
                        for match in re.finditer(r"\bnote = (-?[0-9.]+)", line):
                            note = round(float(match[1]))
                            running |= note < 0
                            if running and note >= 0 and (not notes or notes[-1] != note):
                                notes.append(note)
                    return notes

                # A loaded 2-core machine can take seconds to start jackd and jalv.
                deadline = time.monotonic() + 90
                while shell.poll() is None and (not played() or shown() != played()) and time.monotonic() < deadline:
                    try:
                        shell.stdin.write("monitors\n")
                        shell.stdin.flush()
                    except BrokenPipeError:
                        break
                    time.sleep(0.1)
                good = played() != [] and shown() == played()
                ok &= good
                print(f"{'ok  ' if good else 'FAIL'} jalv shows the notes of strings.wav: {shown()},"
                      f" tunepitch-tune lists {played()}", flush=True)
            try:
                shell.stdin.close()
            except BrokenPipeError:
                pass
            shell.wait(timeout=60)
            reader.join(timeout=5)
        finally:
            try:
                os.killpg(shell.pid, signal.SIGKILL)  # what the lines left running in the background
            except ProcessLookupError:
                pass
        # All but jalv's answers to "monitors", one line per port each time.
        print("".join(line for line in output if not re.match(r"(> )?[a-z_0-9]+ = ", line)))
    if shell.returncode != 0 or not ok:
        sys.exit(1)
    if missing:
        print(f"skipped: the JACK lines, for want of {', '.join(missing)}")
        sys.exit(77)


if __name__ == "__main__":
    main()
