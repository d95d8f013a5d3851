// SPDX-License-Identifier: MIT
// What the page writes for a reading: the note with real sharp and flat
// signs, the Hz, the cents with a sign only when the shown tenth is not
// zero (so a tone on the pitch never flickers between -0.0 and +0.0), and
// the words a screen reader says.

// "C#4" -> "C♯4", "Bb3" -> "B♭3": the modifier is the second character.
export const noteText = (name) => name.length > 2 && (name[1] === '#' || name[1] === 'b')
    ? name[0] + (name[1] === '#' ? '\u266f' : '\u266d') + name.slice(2) : name;

// Rounded half away from zero, as a musician reads it: -0.05 c is -0.1 c, as +0.05 is +0.1.
const tenths = (x) => Math.sign(x) * Math.round(Math.abs(x) * 10);

export function centsText(cents) {
    const t = tenths(cents);
    if (t === 0) return '0.0 c';
    return `${t > 0 ? '+' : '\u2212'}${(Math.abs(t) / 10).toFixed(1)} c`;
}

export const frequencyText = (hz) => `${hz.toFixed(2)} Hz`;

export function centsSpoken(cents) {
    const whole = Math.sign(cents) * Math.round(Math.abs(cents));
    if (whole === 0) return 'in tune';
    return `${whole > 0 ? 'plus' : 'minus'} ${Math.abs(whole)} cent${Math.abs(whole) === 1 ? '' : 's'}`;
}

// The needle's offset from the centre as a share of the meter's width: the
// meter spans -50 to +50 cents.
export const needleShare = (cents) => Math.max(-50, Math.min(50, cents)) / 100;

// A MIDI note's name as the page writes it ("C♯4", "D♭4"; middle C is C4).
const sharps = ['C', 'C\u266f', 'D', 'D\u266f', 'E', 'F', 'F\u266f', 'G', 'G\u266f', 'A', 'A\u266f', 'B'];
const flats = ['C', 'D\u266d', 'D', 'E\u266d', 'E', 'F', 'G\u266d', 'G', 'A\u266d', 'A', 'B\u266d', 'B'];
export const midiName = (midi, useFlats = false) => (useFlats ? flats : sharps)[midi % 12] + (Math.floor(midi / 12) - 1);

// The strobe's step in stripes for a frame `seconds` after the last: a
// stripe a second per cent, capped under half a stripe a frame, so that at
// any frame rate its apparent motion keeps the sign of the cents (a step
// of half a stripe or more would look like one the other way).
export const strobeStep = (cents, seconds) => Math.max(-0.4, Math.min(0.4, cents * seconds));

// A chosen target as typed, the command line's --target: a note (a letter
// in either case, one # or b, or the ♯ and ♭ the page writes, and an octave
// from -1; MIDI's notes only) as {midi}, or a frequency in Hz as {hz};
// null for anything else.  The Hz are not checked against the range here.
export function targetChoice(text) {
    const n = /^([A-Ga-g])([#b\u266f\u266d]?)(-1|[0-9])$/.exec(text);
    if (n) {
        const midi = 12 * (Number(n[3]) + 1) + [9, 11, 0, 2, 4, 5, 7]['abcdefg'.indexOf(n[1].toLowerCase())] +
            (n[2] === '#' || n[2] === '\u266f' ? 1 : n[2] ? -1 : 0);
        return midi >= 0 && midi <= 127 ? { midi } : null;
    }
    return /^[0-9]+(\.[0-9]+)?$/.test(text) ? { hz: Number(text) } : null;
}
