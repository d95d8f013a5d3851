// SPDX-License-Identifier: MIT
// The package gives the native library's bits on every call of one table:
// doubles by bit pattern, text and chars by bytes.  The native side is the
// library's own sources, compiled here with the build machine's compiler.
//   TUNEPITCH_PACKAGE=build/web/package TUNEPITCH_SOURCE_DIR=. node --test package.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { cases, results } from './cases.mjs';

const packageDir = process.env.TUNEPITCH_PACKAGE, sourceDir = process.env.TUNEPITCH_SOURCE_DIR;

// The same values as text, whichever side made them.
function doubleBits(x) {
    const view = new DataView(new ArrayBuffer(8));
    view.setFloat64(0, x);
    return view.getBigUint64(0).toString(16).padStart(16, '0');
}
const bytes = (s) => [...s].map((c) => c.charCodeAt(0).toString(16).padStart(2, '0')).join('') || '-';
function shown(kind, value) {
    if (kind === 'double' || kind === 'float') return doubleBits(value);
    if (kind === 'int') return String(value);
    return bytes(value);
}

// The table as a C++ program that prints the same lines.
function cLiteral(s) {
    if (s === null) return 'nullptr';
    return '(char *)"' + [...s].map((c) => '\\' + c.charCodeAt(0).toString(8).padStart(3, '0')).join('') + '"';
}
const cChar = (c) => `(char)${c === '' ? 0 : c.charCodeAt(0)}`;
function cCall([f, ...args]) {
    if (args.length === 3) return `${f}(${cChar(args[0])}, ${cChar(args[1])}, ${args[2]})`;
    if (args.length === 0) return `${f}()`;
    const a = args[0];
    if (typeof a === 'string' || a === null) return `${f}(${cLiteral(a)})`;
    if (f.startsWith('convertMidiNote')) return `${f}(${a === -2147483648 ? '-2147483647 - 1' : a})`;
    const d = Number.isNaN(a) ? 'std::numeric_limits<double>::quiet_NaN()'
        : a === Infinity ? 'std::numeric_limits<double>::infinity()'
        : a === -Infinity ? '-std::numeric_limits<double>::infinity()'
        : Object.is(a, -0) ? '-0.0' : a.toPrecision(17);
    return `${f}(${d})`;
}
function nativeProgram() {
    const lines = cases.map((c) => {
        const kind = results[c[0]];
        if (kind === 'double' || kind === 'float') return `    showDouble(${cCall(c)});`;
        if (kind === 'int') return `    std::printf("%d\\n", ${cCall(c)});`;
        if (kind === 'char') return `    showText(std::string(1, ${cCall(c)}).c_str());`;
        return `    showText(${cCall(c)});`;
    });
    return `#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include "tunepitch.h"
static void showDouble(double d) { std::uint64_t b; std::memcpy(&b, &d, 8); std::printf("%016llx\\n", (unsigned long long)b); }
static void showText(const char *s) {
    if (*s == 0) { std::printf("-\\n"); return; }
    for (; *s; ++s) std::printf("%02x", (unsigned char)*s);
    std::printf("\\n");
}
int main() {
${lines.join('\n')}
}
`;
}

test('the package gives the native bits on every case of the table', async () => {
    assert.ok(packageDir && sourceDir, 'set TUNEPITCH_PACKAGE and TUNEPITCH_SOURCE_DIR');
    const work = mkdtempSync(join(tmpdir(), 'tunepitch-web-'));
    try {
        writeFileSync(join(work, 'reference.cpp'), nativeProgram());
        const version = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8')).version.split('.');
        writeFileSync(join(work, 'tunepitch_version.h'),
            `#define TUNEPITCH_VERSION_MAJOR ${version[0]}\n#define TUNEPITCH_VERSION_MINOR ${version[1]}\n#define TUNEPITCH_VERSION_PATCH ${version[2]}\n`);
        execFileSync(process.env.CXX || 'c++', ['-std=c++20', '-O2', '-fno-exceptions', '-DTUNEPITCH_BUILDING',
            '-DTUNEPITCH_STATIC', `-I${work}`, `-I${sourceDir}/include`, `-I${sourceDir}/src`,
            join(work, 'reference.cpp'), join(sourceDir, 'src/boundary/exports.cpp'), '-o', join(work, 'reference')]);
        const native = execFileSync(join(work, 'reference'), { encoding: 'utf8', maxBuffer: 1 << 26 }).trimEnd().split('\n');

        // The entry that reads the .wasm, and the one that carries it as base64.
        for (const entry of ['index-node.js', 'index-inline.js']) {
            const { default: createTunepitch } = await import(pathToFileURL(join(packageDir, entry)).href);
            const tp = await createTunepitch();
            const web = cases.map(([f, ...args]) => shown(results[f], tp[f](...args)));
            assert.equal(web.length, native.length);
            const differing = cases.flatMap((c, i) =>
                web[i] === native[i] ? [] : [`${JSON.stringify(c)}: web ${web[i]}, native ${native[i]}`]);
            assert.deepEqual(differing, [], `${entry}: ${differing.length} of ${cases.length} cases differ`);
            console.log(`${entry}: ${cases.length} cases, the same bits in the package and the native library`);
            tp.dispose();
        }
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
});

test('returned text is a copy, and wrong arguments throw', async () => {
    const { default: createTunepitch } = await import(pathToFileURL(join(packageDir, 'index-node.js')).href);
    const tp = await createTunepitch();
    const first = tp.convertMidiNoteToPitchString(60);
    tp.convertMidiNoteToPitchString(61);
    assert.equal(first, 'C4'); // the next call overwrote the module's buffer, not the string
    assert.throws(() => tp.convertPitchStringToFreq('A\u01004'), RangeError);
    assert.throws(() => tp.convertPitchToFreq('AB', '', 4), TypeError);
    assert.deepEqual(Object.keys(tp), Object.keys(results)); // every exported function, and nothing more
    tp.dispose();
    assert.throws(() => tp.convertMidiNoteToPitchString(60), /disposed/);
});

// The tuner's settings come from the engine: a sine's written name at each
// transposition and spelling, and the engine's ranges refused.
test('the tuner names a tone as written for the instrument, and refuses what the engine refuses', async () => {
    const { default: createTuner, limits } = await import(pathToFileURL(join(packageDir, 'tuner-node.js')).href);
    const sine = (hz, rate) => Float32Array.from({ length: rate / 2 }, (_, i) => 0.5 * Math.sin((2 * Math.PI * hz * i) / rate));
    for (const [hz, options, name] of [
        [440, {}, 'A4'], [440, { transpose: 2 }, 'B4'], [440, { transpose: 9, flats: true }, 'Gb5'],
        [440, { transpose: 7 }, 'E5'], [466.16, { flats: true }, 'Bb4'], [466.16, {}, 'A#4'],
        [442, { a4: 442, transpose: -12 }, 'A3'], [440, { transpose: -24 }, 'A2'], [440, { transpose: 14 }, 'B5'],
        [440, { transpose: 24 }, 'A6'],
    ]) {
        const tuner = await createTuner({ sampleRate: 44100, ...options });
        const shown = tuner.process(sine(hz, 44100));
        assert.equal(shown.name, name, `${hz} Hz with ${JSON.stringify(options)}`);
        // Plain naming: the cents are against the named note itself.
        assert.ok(shown.target === name && shown.string === 0 && shown.degree === -1, JSON.stringify(shown));
        assert.ok(Math.abs(shown.cents) < 0.5 && Math.abs(shown.frequency - hz) < 0.05, JSON.stringify(shown));
        tuner.dispose();
    }
    for (const [options, error] of [
        [{ sampleRate: limits.minRate - 1 }, RangeError], [{ sampleRate: limits.maxRate + 1 }, RangeError],
        [{ sampleRate: 48000, a4: limits.maxA4 + 0.5 }, RangeError],
        [{ sampleRate: 48000, transpose: limits.maxTranspose + 1 }, RangeError],
        [{ sampleRate: 48000, transpose: 1.5 }, TypeError], [{ sampleRate: 48000, flats: 'yes' }, TypeError],
    ]) await assert.rejects(createTuner(options), error, JSON.stringify(options));
    const tuner = await createTuner({ sampleRate: limits.maxRate });
    assert.equal(tuner.setTranspose(limits.minTranspose - 1), false);
    assert.equal(tuner.setReference(limits.minA4), true);
    tuner.dispose();
    assert.throws(() => tuner.process(new Float32Array(1)), /disposed/);
});

// What tunepitch/instruments tunes against, through the package: a string of an
// instrument from the engine's table (however far off), a capo, a chosen
// target, a temperament and a Scala scale (each tone at the package's own
// noteHz for it reads 0 c), and the in-tune mark; Scala files that do not
// parse say where, and the rest refuses what the engine refuses.
test('the instruments tuner tunes by string, target, temperament and scale, and marks in tune', async () => {
    const { default: createTuner, limits } = await import(pathToFileURL(join(packageDir, 'instruments-node.js')).href);
    const sine = (hz) => Float32Array.from({ length: 44100 }, (_, i) => 0.5 * Math.sin((2 * Math.PI * hz * i) / 44100));
    const fifth = 'fifths\n 2\n! a comment\n3/2\n2/1\n';
    for (const [options, hz, expected] of [
        // A guitar's high E 80 c flat is still string 1, not D#4.
        [{ instrument: 'guitar' }, 329.628 * 2 ** (-80 / 1200), { target: 'E4', string: 1, cents: -80 }],
        [{ instrument: 'guitar', tuning: 'drop-d' }, 73.416, { target: 'D2', string: 6, cents: 0 }],
        [{ instrument: 'guitar', capo: 2 }, 369.994, { target: 'F#4', string: 1, cents: 0 }],
        [{ tuning: 'C2 G2 C3 G3 C4 E4', transpose: 2 }, 130.813, { target: 'D3', string: 4, cents: 0 }],
        [{ target: 440 }, 452, { target: 'A4', string: 0, cents: 1200 * Math.log2(452 / 440), inTune: false }],
        [{}, 442, { target: 'A4', cents: 1200 * Math.log2(442 / 440), inTune: false }],
        [{ inTune: 10 }, 442, { target: 'A4', cents: 1200 * Math.log2(442 / 440), inTune: true }],
        [{ temperament: 'meantone', key: 'Eb' }, (t) => t.noteHz(64), { target: 'E4', cents: 0, inTune: true }],
        [{ scala: fifth }, (t) => t.noteHz(67), { cents: 0, degree: 1 }],
    ]) {
        const tuner = await createTuner({ sampleRate: 44100, ...options });
        const tone = typeof hz === 'function' ? hz(tuner) : hz;
        const shown = tuner.process(sine(tone));
        const what = `${tone.toFixed(3)} Hz with ${JSON.stringify(options)}: ${JSON.stringify(shown)}`;
        for (const [field, value] of Object.entries(expected))
            if (field === 'cents') assert.ok(Math.abs(shown.cents - value) < 0.5, what);
            else assert.equal(shown[field], value, what);
        assert.ok(Math.abs(1200 * Math.log2(shown.frequency / shown.targetHz) - shown.cents) < 1e-6, what);
        tuner.dispose();
    }
    const tuner = await createTuner({ sampleRate: 44100 });
    // The temperament moves the tone from equal; the scale's degree 1 is a pure fifth above middle C's degree 0.
    const fromEqual = (n) => 1200 * Math.log2(tuner.noteHz(n) / (440 * 2 ** ((n - 69) / 12)));
    assert.ok(tuner.setTemperament('meantone', 'Eb') && [60, 61, 62, 63, 64, 65, 66, 67, 68, 70, 71].some((n) =>
        Math.abs(fromEqual(n)) > 5) && Math.abs(fromEqual(69)) < 1e-9);
    assert.deepEqual(tuner.tunings.find((p) => p.instrument === 'guitar').strings, [40, 45, 50, 55, 59, 64]);
    assert.equal(tuner.temperaments[0], 'equal');
    for (const [scl, kbm, error] of [
        ['no count\n', null, { file: 'scl', line: 2, problem: 'missing count of notes' }],
        ['bad ratio\n2\n3/0\n2/1\n', null, { file: 'scl', line: 3, problem: 'not a ratio or cents' }],
        [fifth, '0\n0\n127\n60\n200\n440\n2\n', { file: 'kbm', line: 5, problem: 'out of range' }],
    ]) assert.deepEqual(tuner.setScale(scl, kbm), error, JSON.stringify([scl, kbm]));
    assert.deepEqual([tuner.setInstrument('guitar', 'nope'), tuner.setInstrument('kazoo'),
        tuner.setInstrument('guitar', null, 13), tuner.setInstrument(null, 'E2 H2'), tuner.setTemperament('equal', 'H'),
        tuner.setTemperament('mean'), tuner.setTarget(30000), tuner.setInTune(0),
        tuner.setInTune(limits.maxInTuneCents + 0.1), tuner.setInTune(limits.maxInTuneCents)],
    [false, false, false, false, false, false, false, false, false, true]);
    tuner.dispose();
    await assert.rejects(createTuner({ sampleRate: 44100, scala: 'no count\n' }), /line 2: missing count/);
    await assert.rejects(createTuner({ sampleRate: 44100, strum: 'both' }), /no strum mode both/);
});

// Strum mode: its strings follow string mode's tuning (a guitar's outside
// it), two strings struck together read each against its own target, and
// off it reads nothing.
test('the instruments tuner reads every string of a strum against its tuning', async () => {
    const { default: createTuner } = await import(pathToFileURL(join(packageDir, 'instruments-node.js')).href);
    const rate = 44100, pluck = (hz) => (i) => Math.exp(-i / rate) * Math.sin((2 * Math.PI * hz * i) / rate);
    const strings = (...tones) => Float32Array.from({ length: rate }, (_, i) => tones.reduce((a, f) => a + 0.2 * f(i), 0));
    const tuner = await createTuner({ sampleRate: rate, strum: 'auto' });
    const readings = () => tuner.strum.strings.map((s) => [s.note, s.sounding ? Math.round(s.cents) : null]);
    assert.equal(tuner.strumCount, 6);
    tuner.process(strings(pluck(110 * 2 ** (10 / 1200)), pluck(246.942 * 2 ** (-20 / 1200))));
    assert.deepEqual(readings(), [[40, null], [45, 10], [50, null], [55, null], [59, -20], [64, null]]);
    assert.equal(tuner.strum.showAll, true);
    assert.ok(tuner.setInstrument('bass') && tuner.strumCount === 4 && tuner.strum.strings[0].note === 28);
    assert.ok(!tuner.setStrum('both') && tuner.strumCount === 4);
    assert.ok(tuner.setStrum('one'));
    tuner.process(strings(pluck(55), pluck(73.416)));
    assert.deepEqual([tuner.strum.showAll, tuner.strum.strummed], [false, true]);
    assert.ok(tuner.setStrum(null) && tuner.strum === null && tuner.strumCount === 0);
    tuner.dispose();
});

// One module for the library and the tuners: the second user's options are
// never read; once all are disposed of, the next call loads it again, and a
// .wasm that is not there is said with the option that fixes it.  The
// instruments tuner loads its own module.
test('the library and the tuners share one module until all dispose of it', async () => {
    const { default: createTunepitch } = await import(pathToFileURL(join(packageDir, 'index-node.js')).href);
    const { default: createTuner } = await import(pathToFileURL(join(packageDir, 'tuner-node.js')).href);
    const { default: createInstrumentTuner } = await import(pathToFileURL(join(packageDir, 'instruments-node.js')).href);
    const asked = [];
    const from = (who) => ({ locateFile: (file) => { asked.push(who); return join(packageDir, file); } });
    const tp = await createTunepitch(from('library'));
    const tuner = await createTuner({ sampleRate: 48000, ...from('tuner') });
    tp.dispose();
    tp.dispose(); // twice lets go once
    const second = await createTuner({ sampleRate: 48000, ...from('second tuner') });
    const instrumental = await createInstrumentTuner({ sampleRate: 48000, ...from('instruments') });
    assert.deepEqual(asked, ['library', 'instruments']);
    assert.ok(instrumental.setInstrument('guitar') && !('setInstrument' in second));
    instrumental.dispose();
    tuner.dispose();
    second.dispose();
    await assert.rejects(createTunepitch({ locateFile: () => join(packageDir, 'missing.wasm') }), /locateFile/);
    const again = await createTunepitch(from('after all'));
    assert.equal(again.convertPitchStringToMidiNote('A4'), 69);
    assert.deepEqual(asked, ['library', 'instruments', 'after all']);
    again.dispose();
});
