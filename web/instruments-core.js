// SPDX-License-Identifier: MIT
// What tunepitch/instruments adds to the tuner of tuner-core.js, on the
// instruments module: string mode, strum mode, a chosen target,
// temperaments, Scala files, the engine's table and a note's Hz as the
// tuner tunes it.
import { textOut } from './text.js';

const isText = (x) => typeof x === 'string';

// Texts copied one after another, NUL-terminated, into the module's buffer
// for the tuner's arguments; their addresses.  A character above a byte
// becomes '?', which matches no name and only ever stands in a comment.
function textsIn(m, texts) {
    let at = m._tunepitchWebTunerText();
    const end = at + m._tunepitchWebTunerTextCapacity();
    return texts.map((s) => {
        if (at + s.length >= end) throw new RangeError('the text is too long for the tuner (64 KB in all)');
        const start = at;
        for (let i = 0; i < s.length; ++i) {
            const c = s.charCodeAt(i);
            m.HEAPU8[at++] = c > 255 ? 63 : c;
        }
        m.HEAPU8[at++] = 0;
        return start;
    });
}

// The table of instruments and tunings and the temperaments' names, as the
// module has them (the one table, in engine/tuning.c); read once a module.
const tables = new WeakMap();
function tablesOf(m) {
    let t = tables.get(m);
    if (t) return t;
    const text = (p) => textOut(m, p, 64);
    const tunings = [], temperaments = [];
    for (let i = 0, p; (p = m._tunepitchWebPresetInstrument(i)) !== 0; ++i) {
        const strings = Array.from({ length: m._tunepitchWebPresetStrings(i) }, (_, s) => m._tunepitchWebPresetNote(i, s));
        tunings.push(Object.freeze({ instrument: text(p), tuning: text(m._tunepitchWebPresetTuning(i)),
            strings: Object.freeze(strings) }));
    }
    for (let k = 0, p; (p = m._tunepitchWebTemperamentName(k)) !== 0; ++k) temperaments.push(text(p));
    t = { tunings: Object.freeze(tunings), temperaments: Object.freeze(temperaments) };
    tables.set(m, t);
    return t;
}

export const instruments = Object.freeze({
    options({ instrument = null, tuning = null, capo = 0, temperament = 'equal', key = 'C', scala = null, kbm = null,
        target = 0, strum = null, ...moduleOptions }) {
        return [{ instrument, tuning, capo, temperament, key, scala, kbm, target, strum }, moduleOptions];
    },
    methods(m, live) {
        return {
            get tunings() { return tablesOf(m).tunings; },
            get temperaments() { return tablesOf(m).temperaments; },
            setInstrument(name, tuningName = null, fret = 0) {
                if ((name !== null && !isText(name)) || (tuningName !== null && !isText(tuningName)))
                    throw new TypeError('the instrument and tuning are names (or notes), or null');
                if (!Number.isInteger(fret)) throw new TypeError('the capo is a whole number of semitones');
                const [i, t] = textsIn(m, [name ?? '', tuningName ?? '']);
                return m._tunepitchWebTunerTuning(live(), i, t, fret) === 1;
            },
            setTarget(hz) {
                if (hz !== null && typeof hz !== 'number') throw new TypeError('the target is a number of Hz, or null');
                return m._tunepitchWebTunerTarget(live(), hz ?? 0) === 1;
            },
            setTemperament(name, keyName = 'C') {
                if (!isText(name) || !isText(keyName)) throw new TypeError('the temperament and its key are names');
                const [n, k] = textsIn(m, [name, keyName]);
                return m._tunepitchWebTunerTemperament(live(), n, k) === 1;
            },
            setScale(scl, mapping = null) {
                if ((scl !== null && !isText(scl)) || (mapping !== null && !isText(mapping)))
                    throw new TypeError('the Scala file and its mapping are texts, or null');
                if (scl === null) {
                    m._tunepitchWebTunerScale(live(), 0, 0, 0, 0);
                    return null;
                }
                const [s, k] = textsIn(m, [scl, mapping ?? '']);
                if (m._tunepitchWebTunerScale(live(), s, scl.length, k, mapping?.length ?? 0) === 1) return null;
                return { file: m._tunepitchWebScalaErrorInMapping() ? 'kbm' : 'scl', line: m._tunepitchWebScalaErrorLine(),
                    problem: textOut(m, m._tunepitchWebScalaErrorText(), 64) };
            },
            setStrum(mode) {
                if (mode !== null && !isText(mode)) throw new TypeError('strum mode is "auto", "one", "all" or null');
                const [name] = textsIn(m, [mode ?? '']);
                return m._tunepitchWebTunerStrum(live(), name) === 1;
            },
            // Strum mode's display, read without making an object, for an
            // audio callback that must not allocate; `strum` gives it whole.
            get strumCount() { return m._tunepitchWebStrumCount(live()); },
            get strumShowAll() { return m._tunepitchWebStrumShowAll(live()) === 1; },
            strumSounding(i) { return m._tunepitchWebStrumSounding(live(), i) === 1; },
            strumCents(i) { return m._tunepitchWebStrumCents(live(), i); },
            get strum() {
                const t = live(), count = m._tunepitchWebStrumCount(t);
                if (count === 0) return null;
                const strings = Array.from({ length: count }, (_, i) => {
                    const sounding = m._tunepitchWebStrumSounding(t, i) === 1;
                    return { string: m._tunepitchWebStrumString(t, i), note: m._tunepitchWebStrumNote(t, i),
                        targetHz: m._tunepitchWebStrumTargetHz(t, i), sounding,
                        frequency: sounding ? m._tunepitchWebStrumHz(t, i) : 0,
                        cents: sounding ? m._tunepitchWebStrumCents(t, i) : 0 };
                });
                return { showAll: m._tunepitchWebStrumShowAll(t) === 1, strummed: m._tunepitchWebStrumStrummed(t) === 1,
                    strings };
            },
            noteHz(midi) {
                if (!Number.isInteger(midi)) throw new TypeError('the note is a MIDI number');
                return m._tunepitchWebTunerNoteHz(live(), midi);
            },
        };
    },
    apply(tuner, { instrument, tuning, capo, temperament, key, scala, kbm, target, strum }) {
        if ((instrument !== null || tuning !== null || capo !== 0) && !tuner.setInstrument(instrument, tuning, capo))
            throw new RangeError(`no instrument ${instrument} with tuning ${tuning} and capo ${capo}`);
        if (!tuner.setTemperament(temperament, key)) throw new RangeError(`no temperament ${temperament} in ${key}`);
        const wrong = scala !== null ? tuner.setScale(scala, kbm) : null;
        if (wrong) throw new SyntaxError(`the Scala ${wrong.file} file, line ${wrong.line}: ${wrong.problem}`);
        if (target && !tuner.setTarget(target)) throw new RangeError('the target must be 1 Hz to 20 kHz');
        if (strum !== null && !tuner.setStrum(strum)) throw new RangeError(`no strum mode ${strum}: auto, one or all`);
    },
});
