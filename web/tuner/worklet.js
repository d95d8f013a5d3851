// SPDX-License-Identifier: MIT
// The tuner on the audio thread: the microphone, mixed to mono, is written
// straight into the engine's input in the module's memory and analysed
// every hop; the page hears of the display only when what it shows
// changes (note, target, string, the in-tune mark, Hz to 0.01, cents to
// 0.1): a new note, target or mark at once, a moving reading at most every
// 150 ms, a little faster than the eye reads digits (each post costs the
// page a frame of style, layout and paint).  In strum view the strings'
// readings are posted the same way: a change of view or of the strings
// heard at once, moving cents (to 0.1) at most every 150 ms, and while the
// one-note display shows, only the change back.  process() allocates nothing;
// settings, a Scala file's parsing among them, are applied as the page's
// messages arrive, outside it.
// The module's bytes come from the page (an AudioWorklet cannot fetch).
import createTuner, { limits } from './instruments.js';

class TunerProcessor extends AudioWorkletProcessor {
    constructor({ processorOptions }) {
        super();
        const { wasmBinary, ...settings } = processorOptions;
        this.tuner = null;
        this.stopped = false;
        this.filled = 0;
        this.quiet = 0; // analyses until a moving reading may be posted again
        this.strumQuiet = 0;
        this.strumTenths = new Int32Array(limits.maxStrings); // as last posted
        this.forget();
        createTuner({ sampleRate, wasmBinary, ...settings }).then((tuner) => {
            this.tuner = tuner;
            this.port.postMessage({ ready: tuner.hop });
        }, (e) => this.port.postMessage({ error: String(e?.message ?? e) }));
        // Settings from the page; the next analysis is posted whatever it shows.
        this.port.onmessage = ({ data }) => {
            const tuner = this.tuner;
            if (tuner === null) return;
            if (data.a4 !== undefined) tuner.setReference(data.a4);
            if (data.transpose !== undefined) tuner.setTranspose(data.transpose);
            if (data.flats !== undefined) tuner.setFlats(data.flats);
            if (data.instrument !== undefined) tuner.setInstrument(data.instrument, data.tuning ?? null, data.capo ?? 0);
            if (data.temperament !== undefined) tuner.setTemperament(data.temperament, data.key ?? 'C');
            if (data.scala !== undefined) tuner.setScale(data.scala, data.kbm ?? null);
            if (data.target !== undefined) tuner.setTarget(data.target);
            if (data.inTune !== undefined) tuner.setInTune(data.inTune);
            if (data.strum !== undefined) tuner.setStrum(data.strum);
            if (data.stop) {
                tuner.dispose();
                this.tuner = null;
                this.stopped = true;
            }
            this.forget();
        };
    }

    forget() {
        this.sounding = -1;
        this.midiNote = -2;
        this.string = -1;
        this.inTune = -1;
        this.degree = -2;
        this.hundredthsHz = -1;
        this.tenthsCents = 0;
        this.strumAll = -1;
        this.strumHeard = -1;
    }

    process(inputs) {
        const tuner = this.tuner;
        const channels = inputs[0];
        if (tuner === null) return !this.stopped; // waiting for the module, or stopped for good
        if (channels === undefined || channels.length === 0) return true;
        const input = tuner.input, hop = tuner.hop, count = channels.length, frames = channels[0].length;
        for (let i = 0; i < frames; ++i) {
            let sum = 0;
            for (let c = 0; c < count; ++c) sum += channels[c][i];
            input[this.filled++] = sum / count;
            if (this.filled === hop) {
                this.filled = 0;
                if (tuner.analyse(hop) > 0) {
                    this.report(tuner, hop);
                    if (tuner.strumCount > 0) this.reportStrum(tuner, hop);
                }
            }
        }
        return true;
    }

    report(tuner, hop) {
        const sounding = tuner.sounding ? 1 : 0, midiNote = tuner.midiNote, string = tuner.string;
        // Small integers, which V8 does not box: the target changes only with the note, string or degree.
        const inTune = tuner.inTune ? 1 : 0, degree = tuner.degree;
        const frequency = tuner.frequency, cents = tuner.cents;
        const hundredthsHz = Math.round(frequency * 100), tenthsCents = Math.sign(cents) * Math.round(Math.abs(cents) * 10);
        if (this.quiet > 0) --this.quiet;
        const newNote = sounding !== this.sounding || midiNote !== this.midiNote || string !== this.string ||
            inTune !== this.inTune || degree !== this.degree;
        if (!newNote && (this.quiet > 0 || (hundredthsHz === this.hundredthsHz && tenthsCents === this.tenthsCents)))
            return;
        this.quiet = Math.ceil((0.15 * sampleRate) / hop);
        this.sounding = sounding;
        this.midiNote = midiNote;
        this.string = string;
        this.inTune = inTune;
        this.degree = degree;
        this.hundredthsHz = hundredthsHz;
        this.tenthsCents = tenthsCents;
        this.port.postMessage({ sounding: sounding === 1, name: tuner.name, midiNote, frequency, cents,
            target: tuner.target, targetHz: tuner.targetHz, string, degree, inTune: inTune === 1 });
    }

    reportStrum(tuner, hop) {
        const count = tuner.strumCount, all = tuner.strumShowAll ? 1 : 0;
        // Which strings are heard, a bit each, and whether any shown cents moved, all small integers.
        let heard = 0, moved = false;
        for (let i = 0; all === 1 && i < count; ++i) {
            if (!tuner.strumSounding(i)) continue;
            heard |= 1 << i;
            const cents = tuner.strumCents(i);
            moved ||= Math.sign(cents) * Math.round(Math.abs(cents) * 10) !== this.strumTenths[i];
        }
        if (this.strumQuiet > 0) --this.strumQuiet;
        const newView = all !== this.strumAll || heard !== this.strumHeard;
        if (!newView && (this.strumQuiet > 0 || !moved)) return;
        this.strumQuiet = Math.ceil((0.15 * sampleRate) / hop);
        this.strumAll = all;
        this.strumHeard = heard;
        for (let i = 0; i < count; ++i) {
            const cents = tuner.strumCents(i);
            this.strumTenths[i] = Math.sign(cents) * Math.round(Math.abs(cents) * 10);
        }
        this.port.postMessage({ strum: tuner.strum });
    }
}

registerProcessor('tunepitch-tuner', TunerProcessor);
