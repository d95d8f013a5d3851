#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Which test catches each rule of the engine removed or moved far off: the
guards of docs/tuner.md's rules table, measured.  Each mutation is applied
to a scratch copy of the source, built in a scratch build configured as
BUILD-DIR is, and the engine's fast tests run there; with --figures, what
survives them is then built whole and run against tuner-figures.

    engine/tests/mutants.py BUILD-DIR [--figures] [--write DOC] [--jobs N] [LABEL...]

BUILD-DIR is a configured build (build/default); LABELs pick the mutations
whose label holds one of them.  Prints a line per mutation: the tests that
fail, or SURVIVES.  --write DOC rewrites the "Guarded by" cell of every
row measured (and of the constants UNMUTATED lists) in DOC's rules table
from what failed, so the column states the measurement.  --jobs N runs
N scratch builds side by side.  Neither the source tree nor BUILD-DIR is
written, so a kill or a build beside it leaves nothing mutated; the
copies are removed at exit."""
import concurrent.futures
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
# (label, file, the rules table's row, the constant's new value or, for a
# rule removed, (text, replacement))
MUTANTS = [
 ("GATE_DB -85 to -40", "level.c", "GATE_DB", "(-40.0)"),
 ("HOLD_GATE_DB -90 to -45", "level.c", "HOLD_GATE_DB", "(-45.0)"),
 ("ONSET_MARGIN_DB 6 to 30", "level.c", "ONSET_MARGIN_DB", "30.0"),
 ("HOLD_MARGIN_DB 3 to 0", "level.c", "HOLD_MARGIN_DB", "0.0"),
 ("IN_BAND_SHARE 0.5 to 0", "level.c", "IN_BAND_SHARE", "0.0"),
 ("HOLD_SHARE 0.25 to 0", "level.c", "HOLD_SHARE", "0.0"),
 ("FLOOR_RISE 0.02 to 1", "level.c", "FLOOR_RISE", "1.0"),
 ("FLOOR_RISE 0.02 to 0", "level.c", "FLOOR_RISE", "0.0"),
 ("FLOOR_UNPITCHED 8 to 0", "level.c", "FLOOR_UNPITCHED", "0"),
 ("NOISE_UNDER_FLOOR_DB 3 to -30", "level.c", "NOISE_UNDER_FLOOR_DB", "(-30.0)"),
 ("FALL_DB 1 to 30", "level.c", "FALL_DB", "30.0"),
 ("RELEASE_DB 12 to 100", "level.c", "RELEASE_DB", "100.0"),
 ("RISE_DB 6 to 100", "level.c", "RISE_DB", "100.0"),
 ("RISE_SPAN 4 to 1", "level.c", "RISE_SPAN", "1"),
 ("ONSET_RISE_DB 9 to 100", "level.c", "ONSET_RISE_DB", "100.0"),
 ("DECAY_DB 20 to 100", "level.c", "DECAY_DB", "100.0"),
 ("DECAY_ONSET_DB 20 to 3", "level.c", "DECAY_ONSET_DB", "3.0"),
 ("DECAY_ONSET_AGE 16 to 100000", "level.c", "DECAY_ONSET_AGE", "100000"),
 ("DECAY_RESTART_ANALYSES 52 to 100000", "level.c", "DECAY_RESTART_ANALYSES", "100000"),
 ("SILENT_ANALYSES 24 to 1000", "level.c", "SILENT_ANALYSES", "1000"),
 ("HUM_SPREAD 0.005 to 0", "hum.c", "HUM_SPREAD", "0.0"),
 ("HUM_WINDOW 16 to 100000", "hum.c", "HUM_WINDOW", "100000"),
 ("HUM_FLOOR_RUN 3 to 100000", "hum.c", "HUM_FLOOR_RUN", "100000"),
 ("HUM_LEARNED 30 to 100000", "hum.c", "HUM_LEARNED", "100000"),
 ("NOTCH_Q 30 to 0.5", "hum.c", "NOTCH_Q", "0.5"),
 ("MAINS_SPREAD 0.065 to 0", "hum.c", "MAINS_SPREAD", "0.0"),
 ("DRIFT_LOUDEST_DB -36 to -100", "hum.c", "DRIFT_LOUDEST_DB", "(-100.0)"),
 ("DRIFT_WINDOW 43 to -1", "hum.c", "DRIFT_WINDOW", "(-1)"),
 ("HUM_RING_RATIO 4 to 1e30", "hum.c", "HUM_RING_RATIO", "1e30"),
 ("HUM_FADE_ANALYSES 8 to 1", "hum.c", "HUM_FADE_ANALYSES", "1"),
 ("HUM_GONE_DB 20 to 1000", "hum.c", "HUM_GONE_DB", "1000.0"),
 ("HUM_GONE_DB 20 to 0", "hum.c", "HUM_GONE_DB", "0.0"),
 ("FADED_HUM_OVER_DB 0 to -100", "hum.c", "FADED_HUM_OVER_DB", "(-100.0)"),
 ("fade rule removed", "hum.c", "FADED_HUM_OVER_DB", ("||\n           humFading(t, a);", "||\n           (0 && humFading(t, a));")),
 ("FADED_HUM_GAP 16 to 100000", "hum.c", "FADED_HUM_GAP", "100000"),
 ("faded hum's partials removed", "hum.c", "FADED_HUM_GAP", ("t->humLeft = 1;", "t->humLeft = 0;")),
 ("HUM_SUBHARMONICS 16 to 1", "hum.c", "HUM_SUBHARMONICS", "1"),
 ("SUBHARMONIC_SPREAD 0.01 to 0", "hum.c", "SUBHARMONIC_SPREAD", "0.0"),
 ("BEAT_SPREAD 0.12 to 0", "hum.c", "BEAT_SPREAD", "0.0"),
 ("beat rule's onset exception removed", "hum.c", "BEAT_ONSET_AGE",
  ("t->sinceRise <= BEAT_ONSET_AGE)", "(t->sinceRise < 0 && BEAT_ONSET_AGE))")),
 ("hum rule removed", "hum.c", "HUM_WINDOW", ("(a->hum && t->sinceRise > HUM_WINDOW) ||", "(0 && a->hum) ||")),
 ("drift rule removed", "hum.c", "DRIFT_LOUDEST_DB", ("return a->nearMains && a->level <=", "return 0 && a->nearMains && a->level <=")),
 ("ring ratio rule removed", "hum.c", "HUM_RING_RATIO", ("(!holding(t) && out > HUM_RING_RATIO * in)", "(0 && in < out)")),
 ("beat rule removed", "hum.c", "HUM_SUBHARMONICS", ("|| humBeat(t, a) ||", "|| (0 && humBeat(t, a)) ||")),
 ("STEADY_CENTS 12 to 100", "candidate.c", "STEADY_CENTS", "100.0"),
 ("OCTAVE_FACTOR 4 to 1", "candidate.c", "OCTAVE_FACTOR", "1"),
 ("EDGE_FACTOR 2 to 1", "candidate.c", "EDGE_FACTOR", "1"),
 ("UNCLEAR 0.1 to 1", "candidate.c", "UNCLEAR", "1.0"),
 ("UNCLEAR_EXTRA 3 to 0", "candidate.c", "UNCLEAR_EXTRA", "0"),
 ("unclear takeover's doubling removed", "candidate.c", "UNCLEAR_ONSET_AGE",
  ("holding(t) && t->sinceRise > UNCLEAR_ONSET_AGE ? needed", "0 && UNCLEAR_ONSET_AGE ? needed")),
 ("OWN_ONSET_ANALYSES 52 to 0", "candidate.c", "OWN_ONSET_ANALYSES", "0"),
 ("OWN_ONSET_RISE_DB 6 to 100", "candidate.c", "OWN_ONSET_RISE_DB", "100.0"),
 ("WEAK_EXTRA 6 to 0", "candidate.c", "WEAK_EXTRA", "0"),
 ("WEAK_CENTS 40 to 5", "candidate.c", "WEAK_CENTS", "5.0"),
 ("WEAK_MISSES 1 to 0", "candidate.c", "WEAK_MISSES", "0"),
 ("QUIET_EXTRA 2 to 0", "candidate.c", "QUIET_EXTRA", "0"),
 ("QUIET_AGE 16 to 0", "candidate.c", "QUIET_AGE", "(-1)"),
 ("COMMON_PERIODS 6 to 2", "candidate.c", "COMMON_PERIODS", "2"),
 ("COMMON_PARTIALS 5 to 3", "candidate.c", "COMMON_PARTIALS", "3"),
 ("COMMON_FUNDAMENTAL 0.01 to 1", "candidate.c", "COMMON_FUNDAMENTAL", "1.0"),
 ("COMMON_GAP 0.01 to 0", "candidate.c", "COMMON_GAP", "0.0"),
 ("COMMON_GAP 0.01 to 0.5", "candidate.c", "COMMON_GAP", "0.5"),
 ("common-multiple rule removed", "candidate.c", "COMMON_PARTIALS", ("&& !commonMultiple(t, a);", "&& !(0 && commonMultiple(t, a));")),
 ("HARMONIC_SPREAD 0.03 to 0", "candidate.c", "HARMONIC_SPREAD", "0.0"),
 ("octave-below rule removed", "candidate.c", "RISE_DB", ("return !holding(t) && a->rising && a->found.halfRepeats;", "return 0 && t && a;")),
 ("release rule removed", "candidate.c", "RELEASE_DB", ("return a->falling && harmonicOf(t->lastPeriod, a->found.period);", "return 0 && t && a;")),
 ("decay rule removed", "candidate.c", "DECAY_DB", ("return levelInDecay(t, a) && (related", "return 0 && levelInDecay(t, a) && (related")),
 ("quiet rule removed", "candidate.c", "QUIET_AGE", ("return !a->onsetLevel && !(!holding(t) && t->sinceNoise <= QUIET_AGE);", "return 0 && t && a;")),
 ("weak-edge rule removed", "candidate.c", "EDGE_CENTS", ("static int weakNearEdge(const Analysis *a) { return a->found.weak", "static int weakNearEdge(const Analysis *a) { return 0 && a->found.weak")),
 ("octave rule removed", "candidate.c", "OCTAVE_FACTOR", ("return holding(t) ? octaveApart", "return 0 ? octaveApart")),
 ("EDGE_CENTS 30 to 100", "note.c", "EDGE_CENTS", "100.0"),
 ("END_ANALYSES 14 to 100", "note.c", "END_ANALYSES", "100"),
 ("STRIKE_GAP 8 to 100", "note.c", "STRIKE_GAP", "100"),
 ("REATTACK_DB 9 to 30", "note.c", "REATTACK_DB", "30.0"),
 ("STRIKE_SPAN 4 to 1", "note.c", "STRIKE_SPAN", "1"),
 ("STRIKE_BELOW_PEAK_DB 12 to 0", "note.c", "STRIKE_BELOW_PEAK_DB", "0.0"),
 ("STRIKE_PERIODS 1.5 to 0", "note.c", "STRIKE_PERIODS", "0.0"),
 ("strike level's own mean removed", "note.c", "STRIKE_PERIODS", ("squares - sum * sum / (double)n", "squares - 0.0 * sum")),
 ("REATTACK_WAIT 14 to 0", "note.c", "REATTACK_WAIT", "0"),
 ("REATTACK_CENTS 10 to 1000", "note.c", "REATTACK_CENTS", "1000.0"),
 ("REATTACK_READS 2 to 1", "note.c", "REATTACK_READS", "1"),
 ("NOTE_WRITE_LIMIT 1200 to 10", "note.c", "NOTE_WRITE_LIMIT", "10"),
 ("OCTAVE_YIELD_ANALYSES 52 to 0", "note.c", "OCTAVE_YIELD_ANALYSES", "0"),
 ("LOW_PASS_HZ 4600 to 20000", "tuner.c", "LOW_PASS_HZ", "20000.0"),
 ("CLIP 4 to 1e30", "tuner.c", "CLIP", "1e30"),
 ("RING_UNITS 0x1p36 to 0x1p4", "tuner.c", "RING_UNITS", "0x1p4"),
 ("LOW_PASS_RATE_SHARE 0.42 to 0.5", "tuner.c", "LOW_PASS_RATE_SHARE", "0.5"),
 ("STABLE_ANALYSES 3 to 1", "tracker.h", "STABLE_ANALYSES", "1"),
 ("HISTORY 7 to 2", "tracker.h", "HISTORY", "2"),
 ("RECENT 8 to 2", "tracker.h", "RECENT", "2"),
 ("ANALYSIS_HZ 44100 to 8000", "detector.c", "ANALYSIS_HZ", "8000.0"),
 ("LOWEST_HZ 25 to 40", "detector.c", "LOWEST_HZ", "40.0"),
 ("HIGHEST_HZ 5000 to 3000", "detector.c", "HIGHEST_HZ", "3000.0"),
 ("NEW_THRESHOLD 0.15 to 0.5", "detector.c", "NEW_THRESHOLD", "0.5"),
 ("HOLD_THRESHOLD 0.35 to 0.15", "detector.c", "HOLD_THRESHOLD", "0.15"),
 ("OVERTAKE_RATIO 0.5 to 1", "detector.c", "OVERTAKE_RATIO", "1.0"),
 ("FOLLOW_CENTS 60 to 1000", "detector.c", "FOLLOW_CENTS", "1000.0"),
 ("SUBHARMONIC_RATIO 0.25 to 1", "detector.c", "SUBHARMONIC_RATIO", "1.0"),
 ("HALF_RATIO 2.5 to 1", "detector.c", "HALF_RATIO", "1.0"),
 ("CLEAN_PERIOD 0.02 to 0", "detector.c", "CLEAN_PERIOD", "0.0"),
 ("PART_LOW 0.97 to 0.7", "detector.c", "PART_LOW", "0.7"),
 ("PART_HIGH 1.03 to 1.3", "detector.c", "PART_HIGH", "1.3"),
 ("NEAR_LOWER 1.26 to 1", "detector.c", "NEAR_LOWER", "1.0"),
 ("DEEPER_RATIO 0.5 to 1", "detector.c", "DEEPER_RATIO", "1.0"),
 ("WEAK_HZ 110 to 0", "detector.c", "WEAK_HZ", "0.0"),
 ("REFINED_HZ 108 to 0", "partial.c", "REFINED_HZ", "0.0"),
 ("STORED_HZ 11025 to 2000", "partial.c", "STORED_HZ", "2000.0"),
 ("FIT_PERIODS 16 to 7", "partial.c", "FIT_PERIODS", "7.0"),
 ("WINDOW_PERIODS 5 to 1", "partial.c", "WINDOW_PERIODS", "1.0"),
 ("WINDOWS 8 to 2", "partial.c", "WINDOWS", "2"),
 ("UPPER_PARTIALS 4 to 1", "partial.c", "UPPER_PARTIALS", "1"),
 ("MAX_INHARMONICITY 0.01 to 0", "partial.c", "MAX_INHARMONICITY", "0.0"),
 ("HISTORY_SECONDS 0.6 to 0.1", "partial.c", "HISTORY_SECONDS", "0.1"),
 ("SHORT_PERIODS 2 to 20", "partial.c", "SHORT_PERIODS", "20.0"),
 ("REFINE_EVERY 4 to 100", "partial.c", "REFINE_EVERY", "100"),
 ("MIN_SHARE 0.003 to 0.5", "partial.c", "MIN_SHARE", "0.5"),
 ("MAX_RESIDUAL 0.1 to 10", "partial.c", "MAX_RESIDUAL", "10.0"),
 ("AGREE_CENTS 40 to 1000", "partial.c", "AGREE_CENTS", "1000.0"),
 ("JUMP_CENTS 50 to 1000", "partial.c", "JUMP_CENTS", "1000.0"),
 ("FADED 0.1 to 0", "partial.c", "FADED", "0.0"),
 ("UPSAMPLED_HZ 32000 to 1", "detector.c", "UPSAMPLED_HZ", "1.0"),
 ("INTERPOLATION_HALF 16 to 2", "detector.c", "INTERPOLATION_HALF", "2"),
 ("EDGE_HOLD_CENTS 1 to -0.5", "note.c", "EDGE_HOLD_CENTS", "(-0.5)"),
 ("edge-flip rule removed", "candidate.c", "EDGE_HOLD_CENTS", ("return t->agreeing > 0 && a->atEdge", "return 0 && a->atEdge")),
 ("SWITCH_ON_LOUDEST_DB -30 to -100", "hum.c", "SWITCH_ON_LOUDEST_DB", "(-100.0)"),
 ("SWITCH_ON_DECAY_DB 6 to 3", "hum.c", "SWITCH_ON_DECAY_DB", "3.0"),
 ("HARMONIC_BAND 0.4 to 0.05", "partial.c", "HARMONIC_BAND", "0.05"),
]
# Rules no sound was found to need, and why (their rows read "none: why"; no
# semicolon, which would split the row in check_rules.cmake's lists).
NO_SOUND = {
    "FLOOR_UNPITCHED": "it holds the floor for 46 ms after a pitch, in which the floor would rise at most about a "
                       "seventh of the way to the level (FLOOR_RISE an analysis), and no sound was found in which that "
                       "moves a note across the onset margin",
    "UNCLEAR_ONSET_AGE": "the doubling adds to the plain count (STABLE_ANALYSES) as many as UNCLEAR_EXTRA does, so it "
                         "differs only for a reading an octave from the held note or near its edge, and no sound "
                         "was found in which such a reading stays unclear for a count between the two",
}
# The constants no mutation moves, and why: their rows read "none" so.
UNMUTATED = {
    "LOW_PASS_SECTIONS": "the filter's order, a count of stored sections that LOW_PASS_HZ's design fixes",
    "SILENCE_DB": "a representation (the display's least level), no rule",
    "SILENCE_SQUARE": "a representation (SILENCE_DB's mean square), no rule",
    "COUNT_LIMIT": "a saturation beyond every age a rule reads, which no sound of a test's length reaches",
}


def mutated(text, const, new):
    """The source with the mutation, and how many places it changed."""
    if isinstance(new, str):
        return re.subn(rf"^#define {const} .*$", f"#define {const} {new}", text, flags=re.M)
    return text.replace(new[0], new[1]), text.count(new[0])


def caught(build, figures):
    """The tests that fail, or None if the build fails."""
    target = [] if figures else ["--target", "tunepitch-engine-tests"]
    if subprocess.run(["cmake", "--build", str(build), *target], capture_output=True).returncode:
        return None
    if figures:
        run = subprocess.run(["ctest", "--test-dir", str(build), "-R", "^tuner-figures$"], capture_output=True,
                             text=True)
        return ["tuner-figures"] if run.returncode else []
    run = subprocess.run([str(build / "engine/tests/tunepitch-engine-tests"), "--gtest_brief=1"], capture_output=True,
                         text=True)
    # Engine/Rule.Decides/NAME and Engine/Note.Case/row as docs/tuner.md names them: Rule.Decides/NAME, Note.Case.
    failed = re.findall(r"^\[  FAILED  \] ([\w/.]+)", run.stdout, re.M)
    named = (re.sub(r"^[A-Za-z]+/(?=[A-Za-z]+\.)", "", t) for t in failed)
    return sorted(set(re.sub(r"^(?!Rule\.Decides/)([A-Za-z]+\.[A-Za-z0-9]+)/.*$", r"\1", t) for t in named))


def guards(row, measured):
    """The "Guarded by" cell of `row` from its mutations' (label, failed):
    up to three of the tests that failed, the row's own first."""
    def named(failed):
        if failed is None:
            return "the build fails"
        if not failed:
            return "none"
        first = sorted(failed, key=lambda t: (t != f"Rule.Decides/{row}", not t.startswith("Rule."), t))
        more = f" and {len(first) - 3} more" if len(first) > 3 else ""
        return ", ".join(f"`{t}`" for t in first[:3]) + more
    if len(measured) == 1:
        return named(measured[0][1])
    return ", ".join(f"{named(failed)} ({re.match(r'^.* (to .*|removed)$', label)[1]})" for label, failed in measured)


def write_guards(doc, cells):
    """Rewrites the "Guarded by" cells of `cells`' rows in doc's rules table."""
    text = doc.read_text()
    begin = text.index("<!-- rules: ")
    end = text.index("<!-- end of rules -->", begin)
    table = text[begin:end]
    for row, cell in cells.items():
        table, found = re.subn(rf"^(\| `{row}` \|.*\| )[^|]*( \|)$", lambda m: m[1] + cell + m[2], table,
                               flags=re.M)
        if found != 1:
            sys.exit(f"{doc} has no row for {row}")
    doc.write_text(text[:begin] + table + text[end:])


def scratch_copy(into):
    """The working tree's files (tracked and untracked, not ignored), as
    they are now, copied into `into`."""
    listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        source = ROOT / name
        if source.is_file():
            (into / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, into / name)


def configure_like(build, source, into):
    """Configures a build of `source` in `into` with BUILD-DIR's generator,
    compilers, build type and project options, its paths into the source
    tree moved to the copy."""
    cache = (build / "CMakeCache.txt").read_text()
    entries = re.findall(r"^([A-Za-z_][\w-]*):(\w+)=(.*)$", cache, re.M)
    generator = next(v for n, t, v in entries if n == "CMAKE_GENERATOR")
    kept = ("CMAKE_BUILD_TYPE", "CMAKE_C_COMPILER", "CMAKE_CXX_COMPILER", "CMAKE_TOOLCHAIN_FILE", "BUILD_SHARED_LIBS")
    options = [f"-D{n}:{t}={v.replace(str(ROOT), str(source))}" for n, t, v in entries
               if t in ("BOOL", "STRING", "FILEPATH", "PATH") and (n.startswith("TUNEPITCH_") or n in kept)]
    run = subprocess.run(["cmake", "-S", str(source), "-B", str(into), "-G", generator, *options], capture_output=True,
                         text=True)
    if run.returncode:
        sys.exit(f"the scratch build does not configure:\n{run.stdout}{run.stderr}")


def run_shard(build, shard, figures):
    """Applies each mutation of `shard` in turn in a scratch copy of its
    own, and returns (row, label, failed) for each."""
    results = []
    with tempfile.TemporaryDirectory(prefix="tunepitch-mutants-") as scratch:
        source, scratch_build = pathlib.Path(scratch) / "source", pathlib.Path(scratch) / "build"
        scratch_copy(source)
        configure_like(build, source, scratch_build)
        for label, name, const, new in shard:
            path = source / "engine" / name
            text = path.read_text()
            changed, places = mutated(text, const, new)
            if places != 1:
                sys.exit(f"{label}: not found once in {name}")
            try:
                path.write_text(changed)
                failed = caught(scratch_build, False)
                if figures and failed == []:
                    failed = caught(scratch_build, True)
            finally:
                path.write_text(text)
            print(f"{label}: " + ("the build fails" if failed is None else
                                  f"caught by {', '.join(failed)}" if failed else "SURVIVES"), flush=True)
            results.append((const, label, failed))
    return results


def main():
    args = sys.argv[1:]
    figures = "--figures" in args
    args = [a for a in args if a != "--figures"]
    doc, jobs = None, 1
    for option in ("--write", "--jobs"):
        if option in args:
            at = args.index(option)
            value, args = args[at + 1], args[:at] + args[at + 2:]
            doc, jobs = (pathlib.Path(value), jobs) if option == "--write" else (doc, int(value))
    if not args:
        sys.exit(__doc__)
    build, only = pathlib.Path(args[0]).resolve(), args[1:]
    chosen = [m for m in MUTANTS if not only or any(o in m[0] for o in only)]
    # Each shard builds in its own scratch copy, so that shards run side by side.
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        shards = pool.map(run_shard, [build] * jobs, [chosen[k::jobs] for k in range(jobs)], [figures] * jobs)
        results = {label: (row, failed) for shard in shards for row, label, failed in shard}
    measured = {}
    for label, _, _, _ in chosen:  # in the list's order
        row, failed = results[label]
        measured.setdefault(row, []).append((label, failed))
    if doc:
        cells = {row: guards(row, m) for row, m in measured.items()}
        for row, cell in cells.items():
            if cell == "none" and row in NO_SOUND:
                cells[row] = f"none: {NO_SOUND[row]}"
        if not only:
            cells.update({row: f"none: {why}" for row, why in UNMUTATED.items()})
        write_guards(doc, cells)


if __name__ == "__main__":
    main()
