// SPDX-License-Identifier: MIT
import createTunepitch from 'tunepitch';

const tp = await createTunepitch();
const name = tp.convertApproxFreqToPitchString(441.3);
console.log(`441.3 Hz is ${name}, ${tp.convertApproxFreqToPitchFreq(441.3)} Hz, MIDI note ${tp.convertPitchStringToMidiNote(name)}`);
if (name !== 'A4' || tp.convertPitchToMidiPitch('B', 'b', 3) !== 'Bb4') process.exit(1);
