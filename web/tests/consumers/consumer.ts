// SPDX-License-Identifier: MIT
// A strict TypeScript consumer of both entries; the wrong calls must be
// type errors.
import createTunepitch, { type ModuleOptions } from 'tunepitch';
import createTuner, { limits, type TunerDisplay, type ScalaError } from 'tunepitch/tuner';

const options: ModuleOptions = { locateFile: (file: string) => `/assets/${file}` };
const tp = await createTunepitch(options);
const name: string = tp.convertApproxFreqToPitchString(441.3);
const midi: number = tp.convertPitchStringToMidiNote(name);
// @ts-expect-error a MIDI note is a number
tp.convertMidiNoteToPitchString('A4');
// @ts-expect-error the tuner is not part of the library's object
tp.tuner;
const tuner = await createTuner({ sampleRate: 48000, a4: 442 });
const shown: TunerDisplay = tuner.process(new Float32Array(256));
// @ts-expect-error the sample rate is required
await createTuner({});
const transposed: boolean = tuner.setTranspose(limits.maxTranspose);
// @ts-expect-error flats is true or false
tuner.setFlats('yes');
// @ts-expect-error the ranges are the engine's, not to be changed
limits.maxA4 = 500;
const guitar: boolean = tuner.setInstrument('guitar', 'drop-d', 2) && tuner.setTemperament('meantone', 'Eb');
const wrong: ScalaError | null = tuner.setScale('a scale\n1\n2/1\n', null);
const strings: readonly number[] = tuner.tunings[0].strings;
// @ts-expect-error a target is in Hz
tuner.setTarget('A4');
const string: number = shown.string, marked: boolean = shown.inTune;
tuner.input[0] = 0.5;
const analyses: number = tuner.analyse();
tuner.dispose();
tp.dispose();
export const seen = [name, midi, shown.sounding, tuner.hop, transposed, analyses, tuner.cents, guitar, wrong, strings,
    string, marked, shown.target];
