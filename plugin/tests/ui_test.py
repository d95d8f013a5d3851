#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The plugin's window in a real host: jalv.gtk3 (through suil) on Xvfb,
the plugin running under JACK's dummy driver, notes played into it by
sndfile-jackplay.  The window appends a line to TUNEPITCH_UI_RECORD each
time what it draws changes; that record must show the no-note state, then
the names tunepitch-tune lists for the notes, in order, with no other
name, and no note again after them, with the level bar reading the
sound while a note shows.  Then the controls by mouse and
keyboard: a click on A4's "+" and the Up key make the reference 442 Hz,
which the plugin must use (a 440 Hz tone then draws about -7.9 cents);
Tab, Tab, Space mute; Tab, Tab, Up, Up transpose by 2, so that a concert
B-flat is drawn as C; a larger window is drawn at its new size.  A
screenshot of the window holding a note is saved.  Then a second window,
started with the guitar's standard tuning and flats (jalv's -c): a high
E 80 cents flat draws string 1, its target E4 at 329.63 Hz and -80
cents; on pitch it is marked in tune; a B-flat draws as Bb3 against
string 2's B3.  A screenshot of it holding the in-tune E4 is saved too,
beside the first with "-guitar" in its name.  Then a third, started in
strum mode (-c strum=1, no instrument: a guitar's standard tuning): a
detuned strum (strum_sound.py) draws every string with its target, the
played ones at their cents and D3, not played, as not heard; then D3
plucked alone switches it back to the one-note display by itself.  Its
screenshot, holding the strum, has "-strum" in its name.

    ui_test.py TUNEPITCH-TUNE SCREENSHOT.png   (LV2_PATH names the bundle's folder; 77 without the tools)

Rendered notes need fluidsynth and a sound font; without them the notes
are synthetic tones.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import audio  # tests/support, on PYTHONPATH
import jack
import strum_sound

TOOLS = ("Xvfb", "jackd", "jalv.gtk3", "sndfile-jackplay", "jack_connect", "jack_lsp", "import", "xdotool")
WIDTH, HEIGHT = 520, 340  # the window's first size, the screen's too


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tuner, screenshot = sys.argv[1:]
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"skipped: {' '.join(missing)} missing (Debian: xvfb, jackd2, jalv, sndfile-tools, imagemagick, xdotool)")
        sys.exit(77)
    failures = []

    def check(what, ok, detail=""):
        print(("ok   " if ok else "FAIL ") + what + (f": {detail}" if detail and not ok else ""))
        if not ok:
            failures.append(what)

    processes = []
    with tempfile.TemporaryDirectory() as directory:
        record = os.path.join(directory, "drawn.txt")
        env = dict(jack.environment(os.environ, "tunepitch-ui"), TUNEPITCH_UI_RECORD=record, NO_AT_BRIDGE="1")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)

        def drawn():
            try:
                with open(env["TUNEPITCH_UI_RECORD"]) as f:
                    return f.read().splitlines()
            except FileNotFoundError:
                return []

        def wait(condition, seconds):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline:
                if condition():
                    return True
                time.sleep(0.05)
            return False

        def ports():
            return subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True).stdout.split()

        def play(path):
            """Plays a file into the plugin; returns when it has ended."""
            before = set(ports())
            player = subprocess.Popen(["sndfile-jackplay", path], env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            processes.append(player)
            # JACK names it jackplay-01 and so on while an earlier one
            # is still leaving.
            fresh = []
            if not wait(lambda: fresh.extend(p for p in set(ports()) - before
                                             if p.startswith("jackplay") and p.endswith(":out_1")) or fresh, 10):
                sys.exit("sndfile-jackplay did not start")
            subprocess.run(["jack_connect", fresh[0], "tuner:in"], env=env, check=True)
            return player

        try:
            # A display of its own: Xvfb picks a free number and says it.
            read, write = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH}x{HEIGHT}x24",
                                     "-nolisten", "tcp"], pass_fds=[write], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            processes.append(xvfb)
            os.close(write)
            with os.fdopen(read) as f:
                env["DISPLAY"] = ":" + f.readline().strip()
            processes.append(jack.start(env))
            log = open(os.path.join(directory, "jalv.log"), "w")
            jalv = subprocess.Popen(["jalv.gtk3", "-n", "tuner", "urn:tunepitch:tuner"], env=env,
                                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
            processes.append(jalv)
            if not wait(lambda: "tuner:in" in ports() and drawn(), 20):
                with open(log.name) as f:
                    sys.exit(f"jalv.gtk3 did not show the window: {f.read()}")
            check("the window first draws no note", drawn()[0].startswith("none "), drawn()[:1])

            # The notes: rendered where fluidsynth can, else tones.
            notes = [43, 62, 69]
            path = jack.cello_or_tones(directory, notes)
            _, listed, _ = audio.tune(tuner, "--list", path)
            names = [row[1] for row in listed]
            start = len(drawn())
            player = play(path)
            shot = False
            deadline = time.monotonic() + 30
            while player.poll() is None and time.monotonic() < deadline:
                lines = drawn()
                if not shot and lines and lines[-1].startswith(f"note {names[-1]} "):
                    time.sleep(0.3)
                    subprocess.run(["import", "-window", "root", screenshot], env=env, check=True)
                    shot = True
                time.sleep(0.05)
            wait(lambda: drawn()[-1].startswith("none "), 5)
            lines = drawn()[start:]
            shown = []
            for line in lines:
                fields = line.split()
                name = fields[1] if fields[0] == "note" else None
                if name and (not shown or shown[-1] != name):
                    shown.append(name)
            check(f"the window draws the notes tunepitch-tune lists, in order: {names}", shown == names, shown)
            check("and no note after them", lines and lines[-1].startswith("none "), lines[-1:])
            # Each note's lines: the bar shows the sound (the notes played
            # reach about -20 dB RMS) while the name is drawn.
            loudest = {}
            for line in lines:
                fields = line.split()
                if fields[0] == "note" and fields[fields.index("level") + 1] != "--":
                    level = float(fields[fields.index("level") + 1])
                    loudest[fields[1]] = max(loudest.get(fields[1], -120.0), level)
            check("the level bar shows each note's sound while its name is drawn",
                  sorted(loudest) == sorted(names) and all(l > -40 for l in loudest.values()), loudest)
            check(f"a screenshot of the window holding {names[-1]}", shot and os.path.getsize(screenshot) > 1000)

            # The controls, by mouse then keyboard, written to the plugin.
            ids = subprocess.run(["xdotool", "search", "--name", "^tunepitch tuner$"], env=env,
                                 capture_output=True, text=True).stdout.split()
            top = ids[0] if ids else None
            # A4's "+" sits at the right end of the first control, near the bottom left.
            unit = min(HEIGHT / 14, WIDTH / 22)
            subprocess.run(["xdotool", "mousemove", str(int((WIDTH - 2 * unit) / 3 - unit * 0.2)),
                            str(int(HEIGHT - unit * 1.3)), "click", "1"], env=env, check=True)
            wait(lambda: " a4 441.0 " in drawn()[-1], 3)
            subprocess.run(["xdotool", "key", "Up"], env=env, check=True)
            wait(lambda: " a4 442.0 " in drawn()[-1], 3)
            check("a click on A4's + and Up set 442 Hz", " a4 442.0 " in drawn()[-1], drawn()[-1:])
            path = os.path.join(directory, "a440.wav")
            audio.write_float_wav(path, audio.tone([440.0], 1.0, 48000, -6), 48000)
            start = len(drawn())
            player = play(path)
            player.wait(timeout=20)
            cents = [float(line.split()[5]) for line in drawn()[start:] if line.startswith("note A4 ")]
            expected = 1200 * math.log2(440 / 442)
            check(f"the plugin tunes at 442 Hz: 440 Hz drawn as A4 {expected:+.1f} cents",
                  cents and all(abs(c - expected) < 0.3 for c in cents[len(cents) // 2:]), cents[-3:])
            subprocess.run(["xdotool", "key", "Tab", "Tab", "space"], env=env, check=True)
            wait(lambda: " mute 1 " in drawn()[-1], 3)
            check("Tab, Tab, Space mute", " mute 1 " in drawn()[-1], drawn()[-1:])
            # From mute, Tab twice to the transposition, Up twice: a
            # concert B-flat is then drawn as the C a B-flat player reads.
            subprocess.run(["xdotool", "key", "Tab", "Tab", "Up", "Up"], env=env, check=True)
            wait(lambda: " transpose 2 " in drawn()[-1], 3)
            path = os.path.join(directory, "bflat.wav")
            audio.write_float_wav(path, audio.tone([audio.hz_of(58)], 1.0, 48000, -6), 48000)
            start = len(drawn())
            play(path).wait(timeout=20)
            names = {line.split()[1] for line in drawn()[start:] if line.startswith("note ")}
            check("Tab, Tab, Up, Up: transpose 2 draws a concert B-flat as C4", names == {"C4"}, drawn()[start:][-3:])
            if top:
                subprocess.run(["xdotool", "windowsize", top, "760", "480"], env=env, check=True)
            wait(lambda: drawn()[-1].endswith(" size 760x480"), 3)
            check("a resized window is drawn at its new size", drawn()[-1].endswith(" size 760x480"), drawn()[-1:])

            # String mode with flats, from jalv's command line.
            jalv.terminate()
            jalv.wait(timeout=10)
            wait(lambda: "tuner:in" not in ports(), 10)
            env["TUNEPITCH_UI_RECORD"] = os.path.join(directory, "guitar.txt")
            jalv = subprocess.Popen(["jalv.gtk3", "-n", "tuner", "-c", "instrument=1", "-c", "flats=1",
                                     "urn:tunepitch:tuner"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT)
            processes.append(jalv)
            if not wait(lambda: "tuner:in" in ports() and drawn(), 20):
                with open(log.name) as f:
                    sys.exit(f"jalv.gtk3 did not show the window again: {f.read()}")
            e4 = audio.hz_of(64)
            path = os.path.join(directory, "guitar.wav")
            audio.write_float_wav(path, audio.tone([e4 * 2 ** (-80 / 1200), e4, audio.hz_of(58)], 1.0, 48000, -6),
                                  48000)
            start = len(drawn())
            player = play(path)
            guitar = os.path.splitext(screenshot)[0] + "-guitar.png"
            shot = False
            deadline = time.monotonic() + 30
            while player.poll() is None and time.monotonic() < deadline:
                if not shot and " tuned 1 " in drawn()[-1]:
                    subprocess.run(["import", "-window", "root", guitar], env=env, check=True)
                    shot = True
                time.sleep(0.05)
            lines = drawn()[start:]

            def fields(line):
                """A drawn line's fields; the target has a name and its Hz."""
                f = line.split()
                at = f.index("target")
                return dict(zip(f[0:at:2], f[1:at:2])) | {"target": " ".join(f[at + 1:at + 3])} | dict(
                    zip(f[at + 3::2], f[at + 4::2]))

            shown = [fields(line) for line in lines if line.startswith("note ")]
            flat = [f for f in shown if f["note"] == "D#4" or f["note"] == "Eb4"]
            check("80 c flat of E4: string 1, target E4 329.63 Hz, about -80 cents, named Eb4 (flats)",
                  flat and all(f["note"] == "Eb4" and f["target"] == "E4 329.63" and f["string"] == "1"
                               for f in flat) and abs(float(flat[-1]["cents"]) + 80) < 1, shown[:3])
            check("E4 on pitch is marked in tune", any(f["note"] == "E4" and f["tuned"] == "1" for f in shown),
                  [f for f in shown if f["note"] == "E4"][-2:])
            check("a B-flat draws as Bb3 against string 2's B3",
                  any(f["note"] == "Bb3" and f["target"] == "B3 246.94" and f["string"] == "2" for f in shown),
                  shown[-3:])
            check("a screenshot of string mode holding the in-tune E4", shot and os.path.getsize(guitar) > 1000)

            # Strum mode, no instrument: the guitar's standard tuning.
            path = os.path.join(directory, "strum.wav")
            if not strum_sound.write(path):
                print("skipped: the strum window needs numpy (Debian: python3-numpy)")
            else:
                jalv.terminate()
                jalv.wait(timeout=10)
                wait(lambda: "tuner:in" not in ports(), 10)
                env["TUNEPITCH_UI_RECORD"] = os.path.join(directory, "strum.txt")
                jalv = subprocess.Popen(["jalv.gtk3", "-n", "tuner", "-c", "strum=1", "urn:tunepitch:tuner"], env=env,
                                        stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
                processes.append(jalv)
                if not wait(lambda: "tuner:in" in ports() and drawn(), 20):
                    with open(log.name) as f:
                        sys.exit(f"jalv.gtk3 did not show the window in strum mode: {f.read()}")
                # Each string drawn as NUMBER:TARGET:CENTS, "--" not heard.
                played = {n: c for n, c in strum_sound.DETUNES.items() if c is not None}

                def strings(line):
                    return {int(n): (t, c) for n, t, c in (f.split(":") for f in line.split()[1:]
                                                           if f.count(":") == 2)}

                def settled(line):
                    """Every string drawn, the played ones within 1 c of their detune."""
                    if not line.startswith("strings "):
                        return False
                    shown = strings(line)
                    return sorted(shown) == sorted(strum_sound.NOTES) and shown[4][1] == "--" and all(
                        shown[n][1] != "--" and abs(float(shown[n][1]) - c - strum_sound.STRETCH) < 1.0
                        for n, c in played.items())

                start = len(drawn())
                player = play(path)
                strum = os.path.splitext(screenshot)[0] + "-strum.png"
                shot = False
                deadline = time.monotonic() + 30
                while player.poll() is None and time.monotonic() < deadline:
                    if not shot and settled(drawn()[-1]):
                        subprocess.run(["import", "-window", "root", strum], env=env, check=True)
                        shot = True
                    time.sleep(0.05)
                lines = drawn()[start:]
                all_strings = [line for line in lines if line.startswith("strings ")]
                names = {n: t for n, (t, _) in strings(all_strings[-1]).items()} if all_strings else {}
                check("strum mode draws every string with its target: 6 E2 5 A2 4 D3 3 G3 2 B3 1 E4",
                      names == {n: audio.name_of(note) for n, note in strum_sound.NOTES.items()}, all_strings[-1:])
                check("the strum's strings at their cents within 1 c, D3 (not played) not heard",
                      any(settled(line) for line in all_strings), all_strings[-2:])
                after = lines[lines.index(all_strings[-1]) + 1:] if all_strings else []
                check("D3 alone after it: the one-note display again, by itself",
                      any(line.startswith("note D3 ") for line in after), after[:3])
                check("a screenshot of strum mode holding the strum", shot and os.path.getsize(strum) > 1000)
        finally:
            jack.stop(processes)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
