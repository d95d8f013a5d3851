// SPDX-License-Identifier: MIT
// The tuner page in headless Chromium, its microphone a recording of real
// instrument notes (a General MIDI sound font's samples played by
// fluidsynth): the page must name each note in #note.  Driven over the
// DevTools protocol on a pipe, so that nothing but Chromium is needed; the
// page is served on 127.0.0.1 only.  Exit 77 without chromium, fluidsynth
// or the sound font.
//   node browser.test.mjs build/web/tuner screenshot.png
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, which, serve, openBrowser, openPage } from './chromium.mjs';

const [tunerDir, screenshotPath] = process.argv.slice(2);
const soundFont = process.env.TUNEPITCH_SOUND_FONT || '/usr/share/sounds/sf2/TimGM6mb.sf2';
if (!chromium || !which('fluidsynth') || !existsSync(soundFont)) {
    console.log('chromium, fluidsynth or the sound font is missing (Debian: chromium, fluidsynth, timgm6mb-soundfont): skipped');
    process.exit(77);
}
const work = mkdtempSync(join(tmpdir(), 'tunepitch-browser-'));

// A held note as a 16-bit WAV, long enough for the page to settle (8 s),
// or a short one followed by silence.
function render(program, note, seconds = 8) {
    const vlq = (n) => { const b = [n & 0x7f]; while ((n >>= 7)) b.unshift((n & 0x7f) | 0x80); return b; };
    const events = [0, 0xc0, program, 0, 0x90, note, 100, ...vlq(960 * seconds), 0x80, note, 0,
        ...vlq(960 * 3), 0xff, 0x2f, 0];
    const midi = Buffer.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0,
        0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, events.length, ...events]);
    const mid = join(work, `${program}-${note}-${seconds}.mid`), wav = join(work, `${program}-${note}-${seconds}.wav`);
    writeFileSync(mid, midi);
    execFileSync('fluidsynth', ['-ni', '-q', '-C', '0', '-R', '0', '-F', wav, '-r', '48000', soundFont, mid],
        { stdio: 'ignore' });
    return wav;
}

// Under /broken/ the same page, its audio worklet missing.
const { server, url } = await serve(tunerDir, (path) => {
    if (!path.startsWith('/broken/')) return path;
    return path === '/broken/capture-worklet.js' ? 404 : path.slice('/broken'.length);
});

// Opens the page, presses Start as a person does (a real mouse click on
// the button), and reads #note and #message until `wanted` holds.
async function showing(extraFlags, wanted, seconds, screenshot, { path = '', phone = false, until = null } = {}) {
    const browser = openBrowser(work, extraFlags);
    try {
        const { sessionId, evaluate } = await openPage(browser);
        await browser.send('Emulation.setDeviceMetricsOverride', phone
            ? { width: 390, height: 844, deviceScaleFactor: 2, mobile: true }
            : { width: 1000, height: 700, deviceScaleFactor: 1, mobile: false }, sessionId);
        await browser.send('Page.navigate', { url: url + path }, sessionId);
        let box = null;
        for (let i = 0; i < 50 && !box; ++i) {
            await new Promise((r) => setTimeout(r, 100));
            box = await evaluate(`(() => { const b = document.getElementById('start');
                if (!b || document.readyState !== 'complete') return null;
                const r = b.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
        }
        const before = await evaluate(`document.getElementById('note').textContent`);
        for (const type of ['mousePressed', 'mouseReleased'])
            await browser.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 }, sessionId);
        const read = (id) => evaluate(`document.getElementById('${id}').textContent`);
        let note = '', message = '';
        for (let i = 0; i < seconds * 5; ++i) {
            await new Promise((r) => setTimeout(r, 200));
            [note, message] = [await read('note'), await read('message')];
            if (wanted(note, message)) break;
        }
        let later = null;
        if (until) {
            for (let i = 0; i < 50 && !later; ++i) {
                await new Promise((r) => setTimeout(r, 100));
                later = (await evaluate(until)) || null;
            }
        }
        if (screenshot) {
            const { data } = await browser.send('Page.captureScreenshot', { format: 'png' }, sessionId);
            writeFileSync(screenshot, Buffer.from(data, 'base64'));
        }
        return { before, note, message, detail: await read('detail'), later,
            meter: await evaluate(`document.getElementById('meter').getAttribute('aria-valuetext')`) };
    } finally {
        await browser.close();
    }
}

let failed = 0;
const check = (ok, text) => {
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
};
const fake = (wav) => ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
    `--use-file-for-fake-audio-capture=${wav}`];
const notes = [['piano', 0, 69, 'A4'], ['violin', 40, 76, 'E5'], ['trumpet', 56, 60, 'C4'], ['cello', 42, 43, 'G2']];
for (const [instrument, program, note, name] of notes) {
    const phone = instrument === 'violin';
    const { before, note: shown, detail, meter } = await showing(fake(render(program, note)), (n) => n === name, 20,
        instrument === 'piano' ? screenshotPath : phone ? screenshotPath.replace(/\.png$/, '-phone.png') : null, { phone });
    check(before === 'Press Start' && shown === name && meter.startsWith(name),
        `${instrument} ${name}${phone ? ' at a phone\'s width' : ''}: Start, then the page shows ${JSON.stringify(shown)} ${detail} (meter: ${meter})`);
}
// A short note in a loop of silence: once it ends, the name dims and the needle goes.
{
    const { note: shown, later } = await showing(fake(render(0, 69, 1)), (n) => n === 'A4', 20, null,
        { until: `document.getElementById('note').classList.contains('gone') && document.getElementById('needle').hidden` });
    check(shown === 'A4' && later === true, `the end of a note dims ${JSON.stringify(shown)} and hides the needle`);
}
// A refused microphone, none at all and a missing worklet each say so.
for (const [what, flags, expected, path] of [
    ['a refused microphone', ['--use-fake-device-for-media-stream', '--deny-permission-prompts'], /refused/, ''],
    ['no microphone', [], /No microphone/, ''],
    ['a missing audio worklet', fake(render(0, 69)), /worklet cannot be loaded/, 'broken/'],
]) {
    const { message } = await showing(flags, (_, m) => m !== '', 10, null, { path });
    check(expected.test(message), `${what}: the page says ${JSON.stringify(message)}`);
}

server.close();
rmSync(work, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
