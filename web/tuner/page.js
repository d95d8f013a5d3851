// SPDX-License-Identifier: MIT
// The browser tuner: after the Start button, the microphone, through an
// AudioWorklet, into the same tuner engine as tunepitch-tune (compiled
// into the module), which names notes with the library at the chosen
// reference pitch.  The page draws once per animation frame.
import createTuner from './tuner.js';

const note = document.getElementById('note');
const detail = document.getElementById('detail');
const meter = document.getElementById('meter');
const needle = document.getElementById('needle');
const announce = document.getElementById('announce');
const reference = document.getElementById('reference');
const referenceNote = document.getElementById('reference-note');
const message = document.getElementById('message');
const startButton = document.getElementById('start');

// The reference pitch: 415 to 466 Hz, the last good value kept across visits.
const stored = Number(localStorage.getItem('tunepitch-a4'));
let a4 = stored >= 415 && stored <= 466 ? stored : 440;
reference.value = String(a4);
function readReference() {
    const value = Number(reference.value);
    if (reference.value !== '' && value >= 415 && value <= 466) {
        a4 = value;
        localStorage.setItem('tunepitch-a4', String(a4));
        referenceNote.textContent = '';
    } else {
        referenceNote.textContent = `415 to 466 Hz; tuning to ${a4} Hz`;
    }
}
reference.addEventListener('input', readReference);

function say(text) {
    message.textContent = text;
}

function microphoneError(e) {
    if (e.name === 'NotAllowedError') return 'The microphone was refused. Allow it for this page and press Start again.';
    if (e.name === 'NotFoundError') return 'No microphone was found.';
    return `The microphone cannot be opened: ${e.message}`;
}

let display = null;
let drawn = null;
let announced = '';
function draw() {
    requestAnimationFrame(draw);
    if (display === null || display === drawn) return;
    drawn = display;
    if (!display.sounding) {
        // The last note stays, dimmed, and the needle goes.
        note.classList.add('gone');
        detail.classList.add('gone');
        needle.hidden = true;
        meter.setAttribute('aria-valuetext', 'no note');
        return;
    }
    const { name, frequency, cents } = display;
    note.classList.remove('gone', 'waiting');
    detail.classList.remove('gone');
    note.textContent = name;
    detail.textContent = `${frequency.toFixed(2)} Hz  ${cents >= 0 ? '+' : '−'}${Math.abs(cents).toFixed(1)} c`;
    needle.hidden = false;
    const shown = Math.max(-50, Math.min(50, cents));
    needle.style.transform = `translateX(${(shown / 100) * meter.clientWidth}px)`;
    meter.setAttribute('aria-valuenow', shown.toFixed(1));
    meter.setAttribute('aria-valuetext', `${name}, ${cents >= 0 ? 'plus' : 'minus'} ${Math.abs(cents).toFixed(0)} cents`);
    if (name !== announced) {
        announced = name;
        announce.textContent = name; // the live region speaks when the note changes, not every frame
    }
}

async function start() {
    startButton.disabled = true;
    say('');
    let stream = null, context = null;
    try {
        if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
            throw new Error('This browser gives the page no microphone (it needs https or localhost).');
        }
        try {
            stream = await navigator.mediaDevices.getUserMedia({
                audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
            });
        } catch (e) {
            throw new Error(microphoneError(e));
        }
        context = new AudioContext();
        await context.resume();
        const tuner = await createTuner({ sampleRate: context.sampleRate, a4 });
        try {
            await context.audioWorklet.addModule('capture-worklet.js');
        } catch (e) {
            throw new Error(`The audio worklet cannot be loaded: ${e.message}`);
        }
        const capture = new AudioWorkletNode(context, 'capture', { numberOfInputs: 1, numberOfOutputs: 0 });
        context.createMediaStreamSource(stream).connect(capture);
        capture.port.onmessage = ({ data }) => {
            tuner.setReference(a4);
            display = tuner.process(data);
        };
        startButton.hidden = true;
        note.textContent = 'Play a note';
        requestAnimationFrame(draw);
    } catch (e) {
        // Every failure is said on the page, and nothing is left open.
        stream?.getTracks().forEach((track) => track.stop());
        context?.close();
        say(e.message || String(e));
        startButton.disabled = false;
    }
}

startButton.addEventListener('click', start);
