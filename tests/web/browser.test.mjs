// SPDX-License-Identifier: MIT
// The tuner page in headless Chromium, its microphone a recording of real
// instrument notes (a General MIDI sound font's samples played by
// fluidsynth): the page must name each note in #note.  Driven over the
// DevTools protocol on a pipe, so that nothing but Chromium is needed; the
// page is served on 127.0.0.1 only.  Exit 77 without chromium, fluidsynth
// or the sound font.
//   node browser.test.mjs build/web/tuner screenshot.png
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname } from 'node:path';

const [tunerDir, screenshotPath] = process.argv.slice(2);
const soundFont = process.env.TUNEPITCH_SOUND_FONT || '/usr/share/sounds/sf2/TimGM6mb.sf2';
const which = (p) => spawnSync('sh', ['-c', `command -v ${p}`], { encoding: 'utf8' }).stdout.trim();
const chromium = process.env.CHROMIUM || which('chromium') || which('chromium-browser');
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

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
// Under /broken/ the same page, its audio worklet missing.
const server = createServer((req, res) => {
    let path = new URL(req.url, 'http://127.0.0.1').pathname;
    const broken = path.startsWith('/broken/');
    if (broken) path = path.slice('/broken'.length);
    path = path.replace(/^\/$/, '/index.html');
    if (broken && path === '/capture-worklet.js') { res.writeHead(404).end(); return; }
    const file = join(tunerDir, path.replace(/\.\./g, ''));
    if (!existsSync(file)) { res.writeHead(404).end(); return; }
    res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' }).end(readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

// One browser: commands on fd 3, replies on fd 4, each message ended by NUL.
function openBrowser(extraFlags) {
    const flags = ['--headless=new', '--remote-debugging-pipe', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${mkdtempSync(join(work, 'profile-'))}`,
        ...extraFlags];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const child = spawn(chromium, [...flags, 'about:blank'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] });
    let pending = Buffer.alloc(0), nextId = 1;
    const waiting = new Map();
    child.stdio[4].on('data', (chunk) => {
        pending = Buffer.concat([pending, chunk]);
        let end;
        while ((end = pending.indexOf(0)) >= 0) {
            const message = JSON.parse(pending.subarray(0, end).toString());
            pending = pending.subarray(end + 1);
            const w = waiting.get(message.id);
            if (w) { waiting.delete(message.id); message.error ? w.reject(new Error(message.error.message)) : w.resolve(message.result); }
        }
    });
    const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
        const id = nextId++;
        waiting.set(id, { resolve, reject });
        child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    });
    return { child, send };
}

// Opens the page, presses Start as a person does (a real mouse click on
// the button), and reads #note and #message until `wanted` holds.
async function showing(extraFlags, wanted, seconds, screenshot, { path = '', phone = false, until = null } = {}) {
    const browser = openBrowser(extraFlags);
    try {
        const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
        const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
        const evaluate = async (expression) =>
            (await browser.send('Runtime.evaluate', { expression, returnByValue: true }, sessionId)).result.value;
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
        const exited = new Promise((resolve) => browser.child.once('exit', resolve));
        browser.child.kill();
        await exited;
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
