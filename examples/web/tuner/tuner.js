// SPDX-License-Identifier: MIT
// The browser tuner: the microphone, through an AudioWorklet, into the
// same tuner engine as tunepitch-tune (compiled into the module), which
// names notes with the library at the chosen reference pitch.
import createTunepitch from './index.js';

const note = document.getElementById('note');
const detail = document.getElementById('detail');
const needle = document.getElementById('needle');
const reference = document.getElementById('reference');
const message = document.getElementById('message');
const startButton = document.getElementById('start');

function referencePitch() {
    const a4 = Number(reference.value);
    return a4 >= 415 && a4 <= 466 ? a4 : 440;
}

async function run(tp) {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        message.textContent = 'This browser gives the page no microphone (it needs https or localhost).';
        return;
    }
    let stream;
    try {
        stream = await navigator.mediaDevices.getUserMedia({
            audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
        });
    } catch (e) {
        message.textContent = e.name === 'NotAllowedError'
            ? 'The microphone was refused. Allow it for this page and reload.'
            : e.name === 'NotFoundError' ? 'No microphone was found.' : `The microphone cannot be opened: ${e.message}`;
        return;
    }
    const context = new AudioContext();
    if (context.state === 'suspended') {
        startButton.hidden = false;
        await new Promise((resolve) => startButton.addEventListener('click', resolve, { once: true }));
        startButton.hidden = true;
        await context.resume();
    }
    await context.audioWorklet.addModule('capture-worklet.js');
    const capture = new AudioWorkletNode(context, 'capture', { numberOfInputs: 1, numberOfOutputs: 0 });
    context.createMediaStreamSource(stream).connect(capture);

    tp.tuner.start(context.sampleRate);
    message.textContent = '';

    // The engine runs on every block; the page draws once per frame.
    let display = null, drawn = null;
    function draw() {
        requestAnimationFrame(draw);
        if (display === null || display === drawn) return;
        drawn = display;
        if (!display.sounding) {
            note.classList.add('gone'); // the last note stays, dimmed, and the needle goes
            detail.classList.add('gone');
            needle.hidden = true;
            return;
        }
        const { name, frequency, cents } = display;
        note.classList.remove('gone');
        detail.classList.remove('gone');
        note.textContent = name;
        detail.textContent = `${frequency.toFixed(2)} Hz  ${cents >= 0 ? '+' : '−'}${Math.abs(cents).toFixed(1)} c`;
        needle.hidden = false;
        needle.style.left = `${50 + Math.max(-50, Math.min(50, cents))}%`;
    }
    requestAnimationFrame(draw);

    capture.port.onmessage = ({ data }) => {
        tp.tuner.setReference(referencePitch());
        display = tp.tuner.process(data);
    };
}

createTunepitch().then(run, (e) => { message.textContent = `The tuner cannot start: ${e.message}`; });
