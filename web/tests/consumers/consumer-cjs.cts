// SPDX-License-Identifier: MIT
// A strict TypeScript consumer through require().
import createTunepitch = require('tunepitch');
import createTuner = require('tunepitch/tuner');
import createInstrumentTuner = require('tunepitch/instruments');

export async function names(): Promise<string> {
    const tp = await createTunepitch();
    const tuner = await createTuner({ sampleRate: 44100 });
    const instrumental = await createInstrumentTuner({ sampleRate: 44100, instrument: 'guitar' });
    return tp.convertMidiNoteToPitchString(69) + String(tuner.hop) + String(instrumental.tunings.length);
}
