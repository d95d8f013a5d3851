// SPDX-License-Identifier: MIT
// A strict TypeScript consumer of the entries; the wrong calls must be
// type errors.
import createTunepitch, { type ModuleOptions } from 'tunepitch';
import createTuner, { limits, type TunerDisplay } from 'tunepitch/tuner';
import createInstrumentTuner, { type ScalaError } from 'tunepitch/instruments';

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
// @ts-expect-error the default tuner names single notes: instruments are tunepitch/instruments'
tuner.setInstrument('guitar');
const instrumental = await createInstrumentTuner({ sampleRate: 48000, instrument: 'guitar', temperament: 'equal' });
const guitar: boolean = instrumental.setInstrument('guitar', 'drop-d', 2) &&
    instrumental.setTemperament('meantone', 'Eb') && instrumental.setTranspose(2);
const wrong: ScalaError | null = instrumental.setScale('a scale\n1\n2/1\n', null);
const strings: readonly number[] = instrumental.tunings[0].strings;
// @ts-expect-error a target is in Hz
instrumental.setTarget('A4');
const toneHz: number = instrumental.noteHz(69);
instrumental.dispose();
const string: number = shown.string, marked: boolean = shown.inTune;
tuner.input[0] = 0.5;
const analyses: number = tuner.analyse();
tuner.dispose();
tp.dispose();
export const seen = [name, midi, shown.sounding, tuner.hop, transposed, analyses, tuner.cents, guitar, wrong, strings,
    string, marked, shown.target, toneHz];
