// SPDX-License-Identifier: MIT
// What the page writes for a reading (tuner/format.js): no sign on a zero
// tenth of a cent, rounding alike on both sides, sharps and flats as signs;
// and a chosen target as typed.
//   node --test format.test.mjs   (TUNEPITCH_TUNER=build/web/tuner)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const { centsText, centsSpoken, noteText, needleShare, midiName, targetChoice } =
    await import(pathToFileURL(join(process.env.TUNEPITCH_TUNER, 'format.js')).href);

test('cents, written and spoken', () => {
    for (const [cents, written, spoken] of [
        [0, '0.0 c', 'in tune'], [-0, '0.0 c', 'in tune'], [-0.04, '0.0 c', 'in tune'], [0.049, '0.0 c', 'in tune'],
        [0.05, '+0.1 c', 'in tune'], [-0.05, '\u22120.1 c', 'in tune'], [7.84, '+7.8 c', 'plus 8 cents'],
        [-0.6, '\u22120.6 c', 'minus 1 cent'], [-49.28, '\u221249.3 c', 'minus 49 cents'], [50.73, '+50.7 c', 'plus 51 cents'],
    ]) assert.deepEqual([centsText(cents), centsSpoken(cents)], [written, spoken], `${cents} cents`);
});

test('names with signs, and the needle held inside the meter', () => {
    assert.deepEqual(['A4', 'C#5', 'Bb3', 'Db-1', 'B10', ''].map(noteText), ['A4', 'C\u266f5', 'B\u266d3', 'D\u266d-1', 'B10', '']);
    assert.deepEqual([-80, -25, 0, 50.73].map(needleShare), [-0.5, -0.25, 0, 0.5]);
});

test('the names of MIDI notes in the tone and tuning lists', () => {
    assert.deepEqual([[0, false], [59, false], [60, false], [61, false], [61, true], [70, true], [127, false]]
        .map(([n, flats]) => midiName(n, flats)), ['C-1', 'B3', 'C4', 'C\u266f4', 'D\u266d4', 'B\u266d4', 'G9']);
});

test('a chosen target as typed: a note as --target reads it, or Hz', () => {
    for (const [text, expected] of [
        ['A4', { midi: 69 }], ['bb3', { midi: 58 }], ['F#2', { midi: 42 }], ['B\u266d3', { midi: 58 }],
        ['C-1', { midi: 0 }], ['G9', { midi: 127 }],
        ['Cb-1', null], ['G#9', null], // one semitone outside MIDI either way
        ['440', { hz: 440 }], ['329.63', { hz: 329.63 }],
        ['', null], ['H4', null], ['A', null], ['A##4', null], ['A4 ', null], ['1e3', null], ['440.', null], ['-440', null],
    ]) assert.deepEqual(targetChoice(text), expected, JSON.stringify(text));
});
