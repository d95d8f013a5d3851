// SPDX-License-Identifier: MIT
// A strict TypeScript consumer through require().
import createTunepitch = require('tunepitch');
import createTuner = require('tunepitch/tuner');

export async function names(): Promise<string> {
    const tp = await createTunepitch();
    const tuner = await createTuner({ sampleRate: 44100 });
    return tp.convertMidiNoteToPitchString(69) + String(tuner.hop);
}
