// SPDX-License-Identifier: MIT
// The browser tuner: the microphone, through an AudioWorklet, into the
// same pitch detector as tunepitch-tune (compiled into the module), named
// by the library at the chosen reference pitch.
import createTunepitch from './index.js';

const STABLE_FRAMES = 4;          // a note holds once this many frames agree
const OCTAVE_JUMP_FRAMES = 16;    // and one an octave away only after this many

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

function sameLetterOtherOctave(a, b) {
    const split = (n) => [n.replace(/-?\d+$/, ''), n.match(/-?\d+$/)?.[0]];
    const [la, oa] = split(a), [lb, ob] = split(b);
    return a !== '' && b !== '' && la === lb && oa !== ob;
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

    const { window, hop } = tp.detector.start(context.sampleRate);
    const samples = new Float32Array(window);
    let filled = 0, candidate = '', agreeing = 0, held = '';
    message.textContent = '';

    function show(measured) {
        const a4 = referencePitch();
        const scaled = measured * (440 / a4);
        const name = measured > 0 ? tp.convertApproxFreqToPitchString(scaled) : '';
        if (name === candidate) ++agreeing;
        else { candidate = name; agreeing = 1; }
        if (name === '') return; // silence leaves the display as it is
        const needed = sameLetterOtherOctave(name, held) ? OCTAVE_JUMP_FRAMES : STABLE_FRAMES;
        if (name !== held && agreeing < needed) return;
        held = name;
        const pitch = tp.convertApproxFreqToPitchFreq(scaled) * (a4 / 440);
        const cents = 1200 * Math.log2(measured / pitch);
        note.textContent = name;
        detail.textContent = `${measured.toFixed(2)} Hz  ${cents >= 0 ? '+' : '−'}${Math.abs(cents).toFixed(1)} c`;
        needle.style.left = `${50 + Math.max(-50, Math.min(50, cents))}%`;
    }

    capture.port.onmessage = ({ data }) => {
        for (let i = 0; i < data.length; ++i) {
            samples[filled++] = data[i];
            if (filled === window) {
                show(tp.detector.analyse(samples));
                samples.copyWithin(0, hop);
                filled -= hop;
            }
        }
    };
}

createTunepitch().then(run, (e) => { message.textContent = `The tuner cannot start: ${e.message}`; });
