// SPDX-License-Identifier: MIT
// The browser tuner's main thread.  After Start, the microphone goes to an
// AudioWorklet that runs the tuner engine (worklet.js) and posts the
// display only when what it shows changes; this thread writes the changed
// parts at the next animation frame, reading no layout, and moves the
// strobe once a frame; in strum view, a needle per string after a strum,
// the one-note display after a string alone, as the worklet says.  It also keeps the settings, the screen awake while
// listening, the reference tone, and the page offline (sw.js).  A tuner of
// its own, which hears nothing, gives it the engine's tables, checks a
// Scala file before the worklet gets it, and tunes the reference tone.
import { limits } from './limits.js';
import createTuner from './instruments.js';
import { noteText, centsText, frequencyText, centsSpoken, needleShare, midiName, strobeStep, targetChoice }
    from './format.js';

const $ = (id) => document.getElementById(id);
const note = $('note'), detail = $('detail'), meter = $('meter'), track = $('track'), announce = $('announce');
const reference = $('reference'), referenceNote = $('reference-note'), message = $('message');
const startButton = $('start'), toneButton = $('tone'), installButton = $('install'), hold = $('hold');
const transpose = $('transpose'), target = $('target'), mark = $('mark'), strobe = $('strobe'), toneNote = $('tone-note');
const spelling = $('spelling'), microphoneField = $('microphone-field'), microphone = $('microphone');
const instrument = $('instrument'), tuning = $('tuning'), capo = $('capo'), temperament = $('temperament'), key = $('key');
const scala = $('scala'), kbm = $('kbm'), scalaName = $('scala-name'), scalaNote = $('scala-note'), display = $('display');
const inTune = $('in-tune'), aim = $('target-choice'), aimNote = $('target-note');
const strum = $('strum'), oneNote = $('one-note'), stringsView = $('strings');

navigator.serviceWorker?.register('sw.js').catch(() => { /* the page works without; only offline use needs it */ });

// Installing as an app: the button shows only while the browser offers it
// (Chromium's beforeinstallprompt; other browsers install from their menu).
let installOffer = null;
window.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    installOffer = e;
    installButton.hidden = false;
});
const installed = () => {
    installOffer = null;
    installButton.hidden = true;
};
window.addEventListener('appinstalled', installed);
installButton.addEventListener('click', () => {
    const offer = installOffer;
    installed(); // an offer prompts once; the browser makes another if it is refused
    offer?.prompt();
});

// Settings, kept across visits; each is checked against the engine's ranges.
const stored = (key, fallback) => localStorage.getItem(`tunepitch-${key}`) ?? fallback;
const keep = (key, value) => localStorage.setItem(`tunepitch-${key}`, String(value));
const forget = (key) => localStorage.removeItem(`tunepitch-${key}`);
const validA4 = (x) => Number.isFinite(x) && x >= limits.minA4 && x <= limits.maxA4;
const validInTune = (x) => Number.isFinite(x) && x > 0 && x <= limits.maxInTuneCents;
reference.min = String(limits.minA4);
reference.max = String(limits.maxA4);
let a4 = validA4(Number(stored('a4', '440'))) ? Number(stored('a4', '440')) : 440;
reference.value = String(a4);
// The transposing instruments, each in its octave, then every other number of semitones the engine takes.
const transposing = { 2: 'B\u266d (clarinet, trumpet, soprano sax)', 9: 'E\u266d (alto sax)', 7: 'F (horn)',
    14: 'B\u266d an octave down (tenor sax, bass clarinet)', 21: 'E\u266d an octave down (baritone sax)' };
const shift = (n) => `${n > 0 ? '+' : n < 0 ? '\u2212' : ''}${Math.abs(n)}`;
transpose.replaceChildren(new Option('Concert pitch (C)', '0'),
    ...Object.entries(transposing).map(([n, text]) => new Option(`${text}, ${shift(Number(n))}`, n)),
    ...Array.from({ length: limits.maxTranspose - limits.minTranspose + 1 }, (_, i) => limits.minTranspose + i)
        .filter((n) => n !== 0 && !(n in transposing)).map((n) => new Option(`${shift(n)} semitones`, String(n))));
const semitones = Number(stored('transpose', '0'));
if ([...transpose.options].some((o) => Number(o.value) === semitones)) transpose.value = String(semitones);
spelling.value = stored('spelling', 'sharps') === 'flats' ? 'flats' : 'sharps';
hold.checked = stored('hold', 'false') === 'true';
display.value = stored('display', 'needle') === 'strobe' ? 'strobe' : 'needle';
strum.value = ['auto', 'all', 'one'].includes(stored('strum', '')) ? stored('strum', '') : '';
inTune.min = '0.1';
inTune.max = String(limits.maxInTuneCents);
let inTuneCents = validInTune(Number(stored('in-tune', ''))) ? Number(stored('in-tune', '')) : limits.inTuneCents;
inTune.value = String(inTuneCents);
capo.max = String(limits.maxCapo);
// The chosen target as typed ('' for none), kept only when it reads, and its
// sounding Hz (0 for none), worked out by aimAt() on each change of setting.
let aimText = targetChoice(stored('target', '')) ? stored('target', '') : '', aimHz = 0;
aim.value = aimText;
// A Scala file and its mapping are kept as their text, with their names.
let scale = { scl: stored('scala', null), kbm: stored('kbm', null), sclName: stored('scala-name', ''),
    kbmName: stored('kbm-name', '') };
const flatsNow = () => spelling.value === 'flats';
const strings = () => tuning.selectedOptions[0]?.strings ?? null;
// What the worklet's tuner and the page's own are set to, as the tuner's options.
const settings = () => ({
    a4, transpose: Number(transpose.value), flats: flatsNow(), instrument: instrument.value || null,
    tuning: instrument.value ? tuning.value || null : null, capo: instrument.value ? Number(capo.value) : 0,
    temperament: temperament.value || 'equal', key: key.value || 'C', scala: scale.scl, kbm: scale.scl ? scale.kbm : null,
    inTune: inTuneCents, target: aimHz, strum: strum.value || null,
});

// The page's own tuner, on the module's bytes that the worklet gets too.
let own = null;
function ownTuner() {
    own ??= moduleBytes().then((wasmBinary) => createTuner({ sampleRate: 48000, wasmBinary }));
    return own;
}
// Each change goes to both tuners.
function tell(change) {
    listening?.node.port.postMessage(change);
    own?.then((t) => {
        if (change.a4 !== undefined) t.setReference(change.a4);
        if (change.instrument !== undefined) t.setInstrument(change.instrument, change.tuning, change.capo);
        if (change.temperament !== undefined) t.setTemperament(change.temperament, change.key);
        if (change.scala !== undefined) t.setScale(change.scala, change.kbm);
        retune();
        aimAt();
    });
}
// The target's Hz as the page's tuner tunes its note (reference, temperament,
// scale; the written note less the transposition), given to both tuners
// when it changes: the readings themselves cost nothing more.  Beside the
// field, a note that sounds outside MIDI, or that the target wins over an
// instrument's strings, as the engine has it.
async function aimAt() {
    const t = await ownTuner();
    const choice = targetChoice(aimText);
    const sounding = choice?.midi !== undefined ? choice.midi - Number(transpose.value) : null;
    const outside = sounding !== null && (sounding < 0 || sounding > 127);
    const hz = !choice || outside ? 0 : sounding !== null ? t.noteHz(sounding) : choice.hz;
    aimNote.textContent = outside ? `${aimText} sounds outside MIDI's notes at this transposition; no target`
        : hz > 0 && instrument.value ? 'The target wins over the strings; empty it to tune them' : '';
    if (hz === aimHz) return;
    aimHz = hz;
    t.setTarget(hz);
    listening?.node.port.postMessage({ target: hz });
    pending = latest;
    schedule();
}
let listening = null; // { stream, context, node, wakeLock }
let tone = null; // { context, oscillator, gain }

// The reference tone's note: a string of the tuning, or any written note.
function toneNotes(chosen = toneNote.value || stored('tone-note', 'note:69')) {
    const list = (strings() ?? []).map((n, i, all) => new Option(`String ${all.length - i}: ${midiName(n, flatsNow())}`,
        `string:${n}`)).reverse();
    for (let n = 36; n <= 96; ++n) list.push(new Option(midiName(n, flatsNow()), `note:${n}`));
    toneNote.replaceChildren(...list);
    toneNote.value = list.some((o) => o.value === chosen) ? chosen : 'note:69';
}
// Its sounding MIDI note: a string's own, a written note less the transposition.
function toneMidi() {
    const [kind, n] = toneNote.value.split(':');
    return kind === 'string' ? Number(n) : Math.max(0, Math.min(127, Number(n) - Number(transpose.value)));
}
let toneHz = a4;
function toneLabel() {
    const name = midiName(Number(toneNote.value.split(':')[1]), flatsNow());
    toneButton.textContent = tone ? 'Stop the tone' : `Play ${name} (${Math.round(toneHz * 100) / 100} Hz)`;
    toneButton.setAttribute('aria-pressed', String(tone !== null));
}
// The tone as the page's tuner tunes the note (reference, temperament, scale).
async function retune() {
    const t = await ownTuner().catch(() => null);
    const hz = t ? t.noteHz(toneMidi()) : a4 * 2 ** ((toneMidi() - 69) / 12);
    if (hz > 0) toneHz = hz;
    tone?.oscillator.frequency.setValueAtTime(toneHz, tone.context.currentTime);
    toneLabel();
}

reference.addEventListener('input', () => {
    const value = Number(reference.value);
    if (reference.value !== '' && validA4(value)) {
        a4 = value;
        keep('a4', a4);
        referenceNote.textContent = '';
        tell({ a4 });
    } else {
        referenceNote.textContent = `${limits.minA4} to ${limits.maxA4} Hz; tuning to ${a4} Hz`;
    }
});
transpose.addEventListener('change', () => {
    keep('transpose', transpose.value);
    tell({ transpose: Number(transpose.value) });
});
spelling.addEventListener('change', () => {
    keep('spelling', spelling.value);
    tell({ flats: flatsNow() });
    fillTunings();
    toneNotes();
    if (stringsShown) showStrum(shownStrum); // its rows in the new spelling
});
hold.addEventListener('change', () => {
    keep('hold', hold.checked);
    pending = latest;
    schedule();
});
display.addEventListener('change', () => {
    keep('display', display.value);
    meter.classList.toggle('strobe', display.value === 'strobe');
    pending = latest;
    schedule();
});
strum.addEventListener('change', () => {
    keep('strum', strum.value);
    tell({ strum: strum.value || null });
    pendingStrum = { showAll: false, strings: [] }; // the one-note display until the worklet says otherwise
    schedule();
});
inTune.addEventListener('input', () => {
    const value = Number(inTune.value);
    if (inTune.value === '' || !validInTune(value)) return;
    inTuneCents = value;
    keep('in-tune', value);
    tell({ inTune: value });
});
aim.addEventListener('input', () => {
    const text = aim.value.trim(), choice = targetChoice(text);
    if (text === '' || (choice && (choice.hz === undefined ||
        (choice.hz >= limits.minTargetHz && choice.hz <= limits.maxTargetHz)))) {
        aimText = text;
        keep('target', text);
        aimAt();
    } else {
        aimNote.textContent = `A note (A4, B\u266d3) or ${limits.minTargetHz} to ${limits.maxTargetHz} Hz; ` +
            (aimText ? `still ${aimText}` : 'no target');
    }
});
toneNote.addEventListener('change', () => {
    keep('tone-note', toneNote.value);
    retune();
});

// Instruments, tunings and temperaments from the engine's tables, with the
// names that the page shows for them.
const temperamentNames = { equal: 'Equal', just: 'Just major', pythagorean: 'Pythagorean',
    meantone: 'Quarter-comma meantone', werckmeister3: 'Werckmeister III', kirnberger3: 'Kirnberger III',
    vallotti: 'Vallotti', young: 'Young' };
// "drop-d" is Drop D, "dadgad" DADGAD: a word of one letter, or of letters only, is notes.
const words = (name) => name.split('-').map((w, i) => w.length === 1 || /^[a-g]+$/.test(w) && w.length > 4
    ? w.toUpperCase() : i === 0 ? w[0].toUpperCase() + w.slice(1) : w).join(' ');
let tables = null;
function fillTunings() {
    if (!tables) return;
    const chosen = tuning.value || stored('tuning', '');
    const presets = tables.tunings.filter((p) => p.instrument === instrument.value);
    tuning.replaceChildren(...presets.map((p) => Object.assign(new Option(`${words(p.tuning)} ` +
        `(${p.strings.map((n) => midiName(n + Number(capo.value), flatsNow())).join(' ')})`, p.tuning),
    { strings: p.strings.map((n) => n + Number(capo.value)) })));
    if (presets.some((p) => p.tuning === chosen)) tuning.value = chosen;
    $('tuning-field').hidden = $('capo-field').hidden = presets.length === 0;
}
function setInstrument() {
    fillTunings();
    keep('instrument', instrument.value);
    keep('tuning', tuning.value);
    keep('capo', capo.value);
    const { instrument: i, tuning: t, capo: c } = settings();
    tell({ instrument: i, tuning: t, capo: c });
    toneNotes();
}
instrument.addEventListener('change', () => {
    tuning.value = '';
    setInstrument();
});
tuning.addEventListener('change', setInstrument);
capo.addEventListener('input', () => {
    const fret = Number(capo.value);
    if (capo.value !== '' && Number.isInteger(fret) && fret >= 0 && fret <= limits.maxCapo) setInstrument();
});
function setTemperament() {
    keep('temperament', temperament.value);
    keep('key', key.value);
    $('key-field').hidden = temperament.value === 'equal';
    tell({ temperament: temperament.value, key: key.value });
}
temperament.addEventListener('change', setTemperament);
key.addEventListener('change', setTemperament);

// A Scala file is checked by the page's tuner, so that a bad one is said
// at once, with its line, and the worklet gets only one that parses.
function showScale() {
    $('scala-field').hidden = !scale.scl;
    scalaName.textContent = scale.scl ? `Scale: ${scale.sclName}${scale.kbm ? ` with ${scale.kbmName}` : ''}` : '';
}
async function useScale(next) {
    const t = await ownTuner();
    const wrong = next.scl ? t.setScale(next.scl, next.kbm) : null;
    if (wrong) {
        const name = wrong.file === 'kbm' ? next.kbmName : next.sclName;
        scalaNote.textContent = `${name}, line ${wrong.line}: ${wrong.problem}; ${scale.scl ? `still ${scale.sclName}` :
            'still the temperament'}`;
        if (scale.scl) t.setScale(scale.scl, scale.kbm);
        return;
    }
    scalaNote.textContent = '';
    scale = next;
    for (const [k, v] of [['scala', scale.scl], ['kbm', scale.kbm], ['scala-name', scale.sclName],
        ['kbm-name', scale.kbmName]]) v ? keep(k, v) : forget(k);
    showScale();
    tell({ scala: scale.scl, kbm: scale.kbm });
}
scala.addEventListener('change', async () => {
    const file = scala.files[0];
    if (file) await useScale({ ...scale, scl: await file.text(), sclName: file.name });
    scala.value = '';
});
kbm.addEventListener('change', async () => {
    const file = kbm.files[0];
    if (!file) return;
    const next = { ...scale, kbm: await file.text(), kbmName: file.name };
    if (scale.scl) await useScale(next);
    else scalaNote.textContent = 'A keyboard mapping needs a Scala scale first.';
    kbm.value = '';
});
$('scala-clear').addEventListener('click', () => useScale({ scl: null, kbm: null, sclName: '', kbmName: '' }));

// The tables, then the settings kept that they allow.
async function loadTables() {
    const t = await ownTuner();
    tables = { tunings: t.tunings, temperaments: t.temperaments };
    const instruments = [...new Set(tables.tunings.map((p) => p.instrument))];
    instrument.append(...instruments.map((i) => new Option(words(i), i)));
    if (instruments.includes(stored('instrument', ''))) instrument.value = stored('instrument', '');
    const fret = Number(stored('capo', '0'));
    capo.value = Number.isInteger(fret) && fret >= 0 && fret <= limits.maxCapo ? String(fret) : '0';
    fillTunings();
    temperament.replaceChildren(...tables.temperaments.map((n) => new Option(temperamentNames[n] ?? words(n), n)));
    key.replaceChildren(...Array.from({ length: 12 }, (_, pc) => {
        const name = midiName(pc).slice(0, -2);
        return new Option(name, name.replace('\u266f', '#').replace('\u266d', 'b'));
    }));
    if (tables.temperaments.includes(stored('temperament', ''))) temperament.value = stored('temperament', '');
    if ([...key.options].some((o) => o.value === stored('key', ''))) key.value = stored('key', '');
    $('key-field').hidden = temperament.value === 'equal';
    const { instrument: i, tuning: tu, capo: c, temperament: te, key: k } = settings();
    t.setReference(a4);
    t.setInstrument(i, tu, c);
    t.setTemperament(te, k);
    if (scale.scl && t.setScale(scale.scl, scale.kbm)) scale = { scl: null, kbm: null, sclName: '', kbmName: '' };
    showScale();
    toneNotes(stored('tone-note', 'note:69')); // a string's, now that the tuning is known
    await retune();
    await aimAt();
}
meter.classList.toggle('strobe', display.value === 'strobe');
toneNotes();

const say = (text) => { message.textContent = text; };
function microphoneError(e) {
    if (e.name === 'NotAllowedError') return 'The microphone was refused. Allow it for this page and press Start again.';
    if (e.name === 'NotFoundError') return 'No microphone was found.';
    return `The microphone cannot be opened: ${e.message}`;
}

// Drawing: only what differs from what is on the page is written, at the
// next frame; the strobe moves every frame while there is a reading to show.
let latest = null, pending = null, frame = 0, phase = 0, lastFrame = null, pendingStrum = null;
let strobeCents = null, strobeInTune = false, strobeColour = '';
const written = { note: 'Press Start', noteClass: 'waiting', detail: '', detailClass: '', target: '', mark: false,
    share: null, label: 'no note' };
function set(key, value, write) {
    if (written[key] !== value) {
        written[key] = value;
        write(value);
    }
}
function schedule() {
    if (frame === 0 && (pending !== null || pendingStrum !== null || strobeCents !== null))
        frame = requestAnimationFrame(draw);
}
const targetText = (d) => (d.string > 0 ? `String ${d.string}  ` : d.degree >= 0 ? `Degree ${d.degree}  `
    : aimHz > 0 ? 'Target  ' : '') +
    (d.targetHz > 0 ? `${noteText(d.target)} = ${frequencyText(d.targetHz)}` : '');
function draw(now) {
    frame = 0;
    if (pendingStrum !== null) showStrum(pendingStrum);
    pendingStrum = null;
    if (pending !== null) show(pending);
    pending = null;
    if (strobeCents !== null) moveStrobe(now);
    else lastFrame = null;
    schedule();
}
function show(d) {
    let noteShown, noteClass, detailShown, label, share, heldShown = false, reading = null;
    if (d.sounding) {
        reading = d;
    } else if (hold.checked && d.last) {
        reading = d.last; // the last reading stays, dimmed, with its needle
        heldShown = true;
    }
    if (reading) {
        // The cents are against the target: a string's note, a scale's degree, else the note heard.
        noteShown = noteText(reading.target || reading.name);
        noteClass = heldShown ? 'held' : '';
        detailShown = `${frequencyText(reading.frequency)}  ${centsText(reading.cents)}`;
        label = `${heldShown ? 'held: ' : ''}${noteShown}${reading.string > 0 ? `, string ${reading.string}` : ''}, ` +
            centsSpoken(reading.cents);
        share = needleShare(reading.cents);
    } else {
        noteShown = 'Play a note';
        noteClass = 'waiting';
        detailShown = '';
        label = 'no note';
        share = null;
    }
    set('note', noteShown, (v) => { note.textContent = v; });
    set('noteClass', noteClass, (v) => { note.className = v; });
    set('detail', detailShown, (v) => { detail.textContent = v; });
    set('detailClass', heldShown ? 'held' : '', (v) => { detail.className = v; target.className = v; });
    set('target', reading ? targetText(reading) : '', (v) => { target.textContent = v; });
    set('mark', Boolean(d.sounding && d.inTune), (v) => {
        mark.classList.toggle('on', v);
        meter.classList.toggle('in-tune', v);
    });
    set('share', share, (v) => {
        if (v === null) {
            track.classList.add('off');
        } else {
            track.classList.remove('off');
            track.style.transform = `translateX(${(100 * v).toFixed(2)}%)`;
        }
    });
    set('label', label, (v) => {
        meter.setAttribute('aria-valuetext', v);
        meter.setAttribute('aria-valuenow', share === null ? '0' : (100 * share).toFixed(1));
    });
    if (d.sounding && noteShown !== announce.textContent) announce.textContent = noteShown; // spoken on a new note
    const strobing = display.value === 'strobe' && reading !== null && !heldShown && !stringsShown;
    if (!strobing && strobeCents !== null) strobe.getContext('2d').clearRect(0, 0, strobe.width, strobe.height);
    // Its colour is read here, on a new reading, not in every frame.
    if (strobing && (strobeCents === null || strobeInTune !== Boolean(d.inTune)))
        strobeColour = getComputedStyle(meter).getPropertyValue(d.inTune ? '--on' : '--fg');
    strobeCents = strobing ? reading.cents : null;
    strobeInTune = Boolean(d.inTune);
}
// Strum view: every string's row while the worklet says all show, else
// the one-note display, drawn again from its latest reading.  The rows are
// made again only for another tuning or spelling; each then writes only
// what changed, as the one-note display does.
let stringsShown = false, shownStrum = null, rows = [], rowsFor = '';
function showStrum(s) {
    const all = Boolean(strum.value && s.showAll);
    if (all !== stringsShown) {
        stringsView.classList.toggle('away', !all);
        stringsShown = all;
        oneNote.classList.toggle('away', all);
        if (all && strobeCents !== null) strobe.getContext('2d').clearRect(0, 0, strobe.width, strobe.height);
        if (all) strobeCents = null;
        else if (latest) pending = latest;
    }
    if (!all) return;
    shownStrum = s;
    const tuningShown = s.strings.map((x) => `${x.string}:${x.note}`).join() + flatsNow();
    if (tuningShown !== rowsFor) {
        rowsFor = tuningShown;
        rows = s.strings.map((x) => {
            const row = document.createElement('div'), name = document.createElement('span');
            const meterBox = document.createElement('div'), trackBox = document.createElement('div');
            const needleBox = document.createElement('div'), centre = document.createElement('div');
            const centsBox = document.createElement('span');
            row.className = 'string quiet';
            name.className = 'string-name';
            name.textContent = `${x.string} ${midiName(x.note, flatsNow())}`;
            meterBox.className = 'meter';
            meterBox.setAttribute('role', 'meter');
            meterBox.setAttribute('aria-label', `string ${x.string}, cents from ${name.textContent.slice(2)}`);
            meterBox.setAttribute('aria-valuemin', '-50');
            meterBox.setAttribute('aria-valuemax', '50');
            centre.className = 'centre';
            trackBox.className = 'track';
            needleBox.className = 'needle';
            centsBox.className = 'string-cents';
            trackBox.append(needleBox);
            meterBox.append(centre, trackBox);
            row.append(name, meterBox, centsBox);
            return { row, meter: meterBox, track: trackBox, cents: centsBox, written: {} };
        });
        stringsView.replaceChildren(...rows.map((r) => r.row));
    }
    s.strings.forEach((x, i) => {
        const r = rows[i], text = x.sounding ? centsText(x.cents) : '–';
        const w = r.written, share = x.sounding ? (100 * needleShare(x.cents)).toFixed(2) : null;
        if (w.sounding !== x.sounding) r.row.classList.toggle('quiet', !(w.sounding = x.sounding));
        if (w.text !== text) r.cents.textContent = w.text = text;
        if (share !== null && w.share !== share) r.track.style.transform = `translateX(${(w.share = share)}%)`;
        const label = x.sounding ? centsSpoken(x.cents) : 'not heard';
        if (w.label !== label) {
            r.meter.setAttribute('aria-valuetext', (w.label = label));
            r.meter.setAttribute('aria-valuenow', share ?? '0');
        }
    });
}
// Stripes a tenth of the canvas wide, drifting right when sharp; the step
// comes from the time since the last frame, so it holds at any frame rate.
function moveStrobe(now) {
    const seconds = lastFrame === null ? 0 : Math.min(0.25, (now - lastFrame) / 1000);
    lastFrame = now;
    phase = (phase + strobeStep(strobeCents, seconds)) % 1;
    const g = strobe.getContext('2d'), period = strobe.width / 10;
    g.fillStyle = strobeColour;
    g.clearRect(0, 0, strobe.width, strobe.height);
    for (let x = (phase - 1) * period; x < strobe.width; x += period) g.fillRect(x, 0, period / 2, strobe.height);
}
function showing(text) {
    latest = null;
    pending = { sounding: false, last: null };
    pendingStrum = { showAll: false, strings: [] };
    set('note', text, (v) => { note.textContent = v; });
    set('noteClass', 'waiting', (v) => { note.className = v; });
    schedule();
}

// The module's bytes, fetched once by this thread (a worklet cannot fetch).
let wasmBytes = null;
async function moduleBytes() {
    if (wasmBytes === null) {
        const response = await fetch('tunepitch-instruments-wasm.wasm');
        if (!response.ok) throw new Error(`The tuner's module cannot be loaded (HTTP ${response.status}).`);
        wasmBytes = await response.arrayBuffer();
    }
    return wasmBytes;
}

async function keepAwake() {
    try {
        return await navigator.wakeLock?.request('screen') ?? null;
    } catch {
        return null; // refused (a hidden or headless page): the tuner works, the screen may sleep
    }
}
document.addEventListener('visibilitychange', async () => {
    // The browser drops a wake lock when the page is hidden; it is asked for again on return.
    if (listening && document.visibilityState === 'visible' && (!listening.wakeLock || listening.wakeLock.released))
        listening.wakeLock = await keepAwake();
});

async function listDevices(stream) {
    const inputs = (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audioinput' && d.deviceId);
    const current = stream.getAudioTracks()[0]?.getSettings().deviceId;
    microphone.replaceChildren(...inputs.map((d, i) => new Option(d.label || `Microphone ${i + 1}`, d.deviceId,
        false, d.deviceId === current)));
    microphoneField.hidden = inputs.length < 2;
}

async function start() {
    startButton.disabled = true;
    say('');
    let stream = null, context = null;
    try {
        if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
            throw new Error('This browser gives the page no microphone (it needs https or localhost).');
        const audio = { echoCancellation: false, noiseSuppression: false, autoGainControl: false };
        if (!microphoneField.hidden && microphone.value) audio.deviceId = { exact: microphone.value };
        try {
            stream = await navigator.mediaDevices.getUserMedia({ audio });
        } catch (e) {
            throw new Error(microphoneError(e));
        }
        context = tone?.context ?? new AudioContext();
        await context.resume();
        const wasmBinary = await moduleBytes();
        try {
            await context.audioWorklet.addModule('worklet.js');
        } catch (e) {
            throw new Error(`The audio worklet cannot be loaded: ${e.message}`);
        }
        const node = new AudioWorkletNode(context, 'tunepitch-tuner', {
            numberOfInputs: 1, numberOfOutputs: 0, processorOptions: { wasmBinary, ...settings() },
        });
        await new Promise((resolve, reject) => {
            node.port.onmessage = ({ data }) => data.error ? reject(new Error(`The tuner cannot start: ${data.error}`))
                : resolve();
        });
        let last = null;
        node.port.onmessage = ({ data }) => {
            if (data.strum !== undefined) {
                pendingStrum = data.strum;
                schedule();
                return;
            }
            if (data.sounding) last = data;
            latest = { ...data, last };
            pending = latest;
            schedule();
        };
        const source = context.createMediaStreamSource(stream);
        source.connect(node);
        listening = { stream, context, node, source, wakeLock: await keepAwake() };
        startButton.textContent = 'Stop';
        showing('Play a note');
        await listDevices(stream);
    } catch (e) {
        // Every failure is said on the page, and nothing is left open.
        stream?.getTracks().forEach((track) => track.stop());
        if (context && context !== tone?.context) context.close();
        say(e.message || String(e));
        startButton.textContent = 'Start the tuner';
    } finally {
        startButton.disabled = false;
    }
}

function stop() {
    const { stream, context, node, source, wakeLock } = listening;
    listening = null;
    stream.getTracks().forEach((track) => track.stop());
    source.disconnect();
    node.port.postMessage({ stop: true });
    wakeLock?.release().catch(() => {});
    if (tone?.context !== context) context.close();
    startButton.textContent = 'Start the tuner';
    showing('Press Start');
}

startButton.addEventListener('click', () => (listening ? stop() : start()));
microphone.addEventListener('change', async () => {
    if (listening) {
        stop();
        await start();
    }
});

// The reference tone: a sine at the chosen note, on the tuner's audio context when it runs.
toneButton.addEventListener('click', async () => {
    if (tone) {
        const { context, oscillator, gain } = tone;
        tone = null;
        gain.gain.setTargetAtTime(0, context.currentTime, 0.01);
        oscillator.stop(context.currentTime + 0.1);
        oscillator.onended = () => {
            gain.disconnect();
            if (listening?.context !== context) context.close();
        };
    } else {
        const context = listening?.context ?? new AudioContext();
        await context.resume();
        const oscillator = new OscillatorNode(context, { frequency: toneHz });
        const gain = new GainNode(context, { gain: 0 });
        oscillator.connect(gain).connect(context.destination);
        gain.gain.setTargetAtTime(0.25, context.currentTime, 0.01);
        oscillator.start();
        tone = { context, oscillator, gain };
    }
    toneLabel();
});
toneLabel();
loadTables().catch((e) => say(`The tuner's module cannot be loaded: ${e.message}`));
