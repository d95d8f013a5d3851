// SPDX-License-Identifier: MIT
// What every consumer checks of the package it was built with: the library
// gives A4 for 441.3 Hz and refuses a wrong argument, and the tuner engine
// names a sine it is fed.
export async function check(createTunepitch, createTuner, options = {}) {
    const tp = await createTunepitch(options);
    const name = tp.convertApproxFreqToPitchString(441.3);
    let refused = false;
    try {
        tp.convertMidiNoteToPitchString('A4');
    } catch (e) {
        refused = e instanceof TypeError;
    }
    const tuner = await createTuner({ sampleRate: 48000, ...options });
    const samples = new Float32Array(48000 / 2);
    for (let i = 0; i < samples.length; ++i) samples[i] = 0.5 * Math.sin((2 * Math.PI * 440 * i) / 48000);
    const shown = tuner.process(samples);
    const ok = name === 'A4' && refused && shown.sounding && shown.name === 'A4';
    return `${ok ? 'ok' : 'FAIL'}: 441.3 Hz is ${name}, a wrong argument ${refused ? 'throws' : 'passes'}, ` +
        `the tuner shows ${shown.name || '-'}`;
}
