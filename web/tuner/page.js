// SPDX-License-Identifier: MIT
// The browser tuner's main thread.  After Start, the microphone goes to an
// AudioWorklet that runs the tuner engine (worklet.js) and posts the
// display only when what it shows changes; this thread writes the changed
// parts at the next animation frame, reading no layout.  It also keeps
// the settings, the screen awake while listening, the reference tone, and
// the page offline (sw.js).
import { limits } from './limits.js';
import { noteText, centsText, frequencyText, centsSpoken, needleShare } from './format.js';

const $ = (id) => document.getElementById(id);
const note = $('note'), detail = $('detail'), meter = $('meter'), track = $('track'), announce = $('announce');
const reference = $('reference'), referenceNote = $('reference-note'), message = $('message');
const startButton = $('start'), toneButton = $('tone'), installButton = $('install'), hold = $('hold');
const transpose = $('transpose');
const spelling = $('spelling'), microphoneField = $('microphone-field'), microphone = $('microphone');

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
const validA4 = (x) => Number.isFinite(x) && x >= limits.minA4 && x <= limits.maxA4;
reference.min = String(limits.minA4);
reference.max = String(limits.maxA4);
let a4 = validA4(Number(stored('a4', '440'))) ? Number(stored('a4', '440')) : 440;
reference.value = String(a4);
const semitones = Number(stored('transpose', '0'));
if ([...transpose.options].some((o) => Number(o.value) === semitones)) transpose.value = String(semitones);
spelling.value = stored('spelling', 'sharps') === 'flats' ? 'flats' : 'sharps';
hold.checked = stored('hold', 'false') === 'true';
const settings = () => ({ a4, transpose: Number(transpose.value), flats: spelling.value === 'flats' });

let listening = null; // { stream, context, node, wakeLock }
let tone = null; // { context, oscillator, gain }

function toneLabel() {
    toneButton.textContent = tone ? 'Stop the tone' : `Play A4 (${a4} Hz)`;
    toneButton.setAttribute('aria-pressed', String(tone !== null));
}

reference.addEventListener('input', () => {
    const value = Number(reference.value);
    if (reference.value !== '' && validA4(value)) {
        a4 = value;
        keep('a4', a4);
        referenceNote.textContent = '';
        listening?.node.port.postMessage({ a4 });
        tone?.oscillator.frequency.setValueAtTime(a4, tone.context.currentTime);
        toneLabel();
    } else {
        referenceNote.textContent = `${limits.minA4} to ${limits.maxA4} Hz; tuning to ${a4} Hz`;
    }
});
transpose.addEventListener('change', () => {
    keep('transpose', transpose.value);
    listening?.node.port.postMessage({ transpose: Number(transpose.value) });
});
spelling.addEventListener('change', () => {
    keep('spelling', spelling.value);
    listening?.node.port.postMessage({ flats: spelling.value === 'flats' });
});
hold.addEventListener('change', () => {
    keep('hold', hold.checked);
    pending = latest;
    schedule();
});

const say = (text) => { message.textContent = text; };
function microphoneError(e) {
    if (e.name === 'NotAllowedError') return 'The microphone was refused. Allow it for this page and press Start again.';
    if (e.name === 'NotFoundError') return 'No microphone was found.';
    return `The microphone cannot be opened: ${e.message}`;
}

// Drawing: only what differs from what is on the page is written.
let latest = null, pending = null, frame = 0;
const written = { note: 'Press Start', noteClass: 'waiting', detail: '', detailClass: '', share: null, label: 'no note' };
function set(key, value, write) {
    if (written[key] !== value) {
        written[key] = value;
        write(value);
    }
}
function schedule() {
    if (frame === 0 && pending !== null) frame = requestAnimationFrame(draw);
}
function draw() {
    frame = 0;
    const d = pending;
    pending = null;
    if (d === null) return;
    let noteShown, noteClass, detailShown, label, share, heldShown = false;
    if (d.sounding) {
        noteShown = noteText(d.name);
        noteClass = '';
        detailShown = `${frequencyText(d.frequency)}  ${centsText(d.cents)}`;
        label = `${noteShown}, ${centsSpoken(d.cents)}`;
        share = needleShare(d.cents);
    } else if (hold.checked && d.last) {
        // The last reading stays, dimmed, with its needle.
        noteShown = noteText(d.last.name);
        noteClass = 'held';
        detailShown = `${frequencyText(d.last.frequency)}  ${centsText(d.last.cents)}`;
        label = `held: ${noteShown}, ${centsSpoken(d.last.cents)}`;
        share = needleShare(d.last.cents);
        heldShown = true;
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
    set('detailClass', heldShown ? 'held' : '', (v) => { detail.className = v; });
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
}
function showing(text) {
    latest = null;
    pending = { sounding: false, last: null };
    set('note', text, (v) => { note.textContent = v; });
    set('noteClass', 'waiting', (v) => { note.className = v; });
    schedule();
}

// The module's bytes, fetched once by this thread (a worklet cannot fetch).
let wasmBytes = null;
async function moduleBytes() {
    if (wasmBytes === null) {
        const response = await fetch('tunepitch-wasm.wasm');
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

// The reference tone: a sine at A4, on the tuner's audio context when it runs.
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
        const oscillator = new OscillatorNode(context, { frequency: a4 });
        const gain = new GainNode(context, { gain: 0 });
        oscillator.connect(gain).connect(context.destination);
        gain.gain.setTargetAtTime(0.25, context.currentTime, 0.01);
        oscillator.start();
        tone = { context, oscillator, gain };
    }
    toneLabel();
});
toneLabel();
