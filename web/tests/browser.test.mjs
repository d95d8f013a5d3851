// SPDX-License-Identifier: MIT
// The tuner page in headless Chromium and Firefox ESR, their microphone a
// recording of real instrument notes (a General MIDI sound font's samples
// played by fluidsynth), at desktop and phone widths: Start, each note in
// #note and the meter, a note's end, and every failure said on the page.
// Chromium is driven over the DevTools protocol on a pipe and hears a fake
// capture file; Firefox over Marionette, hearing a PulseAudio null sink.
// The page is served on 127.0.0.1 only.  Exit 77 without fluidsynth or the
// sound font, or without both browsers.
//   node browser.test.mjs build/web/tuner screenshot.png
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, which, serve, openBrowser, openPage } from './chromium.mjs';
import { firefox, havePulse, startPulse, openFirefox } from './firefox.mjs';

const [tunerDir, screenshotPath] = process.argv.slice(2);
const soundFont = process.env.TUNEPITCH_SOUND_FONT || '/usr/share/sounds/sf2/TimGM6mb.sf2';
const useFirefox = Boolean(firefox && havePulse);
if ((!chromium && !useFirefox) || !which('fluidsynth') || !existsSync(soundFont)) {
    console.log('chromium or firefox-esr with pulseaudio, fluidsynth or the sound font is missing ' +
        '(Debian: chromium, firefox-esr, pulseaudio, fluidsynth, timgm6mb-soundfont): skipped');
    process.exit(77);
}
if (!chromium) console.log('skip Chromium: not installed (Debian: chromium)');
if (!useFirefox) console.log('skip Firefox: firefox-esr or pulseaudio is not installed');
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

// A page in a browser, the same few verbs for both.
async function chromiumPage(microphone) {
    const flags = microphone.wav ? ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
        `--use-file-for-fake-audio-capture=${microphone.wav}`]
        : microphone.refused ? ['--use-fake-device-for-media-stream', '--deny-permission-prompts'] : [];
    const browser = openBrowser(work, flags);
    const page = await openPage(browser);
    return {
        evaluate: page.evaluate,
        async open(path, phone) {
            await page.send('Emulation.setDeviceMetricsOverride', phone
                ? { width: 390, height: 844, deviceScaleFactor: 2, mobile: true }
                : { width: 1000, height: 700, deviceScaleFactor: 1, mobile: false });
            await page.send('Page.navigate', { url: url + path });
        },
        async clickStart() {
            // A real mouse click on the button, as a person gives it.
            const box = await page.evaluate(`(() => { const r = document.getElementById('start').getBoundingClientRect();
                return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
            for (const type of ['mousePressed', 'mouseReleased'])
                await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
        },
        async screenshot(file) {
            const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
            writeFileSync(file, Buffer.from(data, 'base64'));
        },
        // The share of `seconds` that the page's main thread spent on tasks
        // (the engine on each block, and drawing).
        async busy(seconds) {
            await page.send('Performance.enable', {});
            const task = async () => (await page.send('Performance.getMetrics', {})).metrics
                .find((m) => m.name === 'TaskDuration').value;
            const before = await task();
            await new Promise((r) => setTimeout(r, seconds * 1000));
            return (await task() - before) / seconds;
        },
        close: () => browser.close(),
    };
}

let pulse = null;
async function firefoxPage(microphone) {
    pulse ??= await startPulse(work);
    const stopPlaying = microphone.wav ? pulse.play(microphone.wav) : () => {};
    const env = microphone.none ? { ...pulse.env, PULSE_SERVER: `unix:${join(work, 'no-such-server')}` } : pulse.env;
    const prefs = microphone.refused
        ? { 'media.navigator.permission.disabled': false, 'permissions.default.microphone': 2 } : {};
    const browser = await openFirefox(work, env, prefs);
    const evaluate = async (expression) =>
        (await browser.send('WebDriver:ExecuteScript', { script: `return ${expression};`, args: [] })).value;
    return {
        evaluate,
        async open(path, phone) {
            await browser.send('WebDriver:SetWindowRect', phone ? { width: 390, height: 844 } : { width: 1000, height: 700 });
            await browser.send('WebDriver:Navigate', { url: url + path });
        },
        async clickStart() {
            const found = await browser.send('WebDriver:FindElement', { using: 'css selector', value: '#start' });
            await browser.send('WebDriver:ElementClick', { id: Object.values(found.value)[0] });
        },
        async screenshot(file) {
            const { value } = await browser.send('WebDriver:TakeScreenshot', { full: false });
            writeFileSync(file, Buffer.from(value, 'base64'));
        },
        async close() {
            stopPlaying();
            await browser.close();
        },
    };
}

// Opens the page, presses Start, and reads #note and #message until
// `wanted` holds; then, if asked, waits for `until` to be true.
async function showing(makePage, microphone, wanted, seconds,
    { path = '', phone = false, until = null, screenshot = null, measure = false } = {}) {
    const page = await makePage(microphone);
    try {
        await page.open(path, phone);
        for (let i = 0; i < 100; ++i) {
            await new Promise((r) => setTimeout(r, 100));
            if (await page.evaluate(`document.readyState === 'complete' && !!document.getElementById('start')`)) break;
        }
        const before = await page.evaluate(`document.getElementById('note').textContent`);
        await page.clickStart();
        const read = (id) => page.evaluate(`document.getElementById('${id}').textContent`);
        // The meter is read with the note, in one evaluation: later (after a
        // screenshot or the load measurement) the note may have ended.
        let note = '', message = '', meter = '';
        for (let i = 0; i < seconds * 5; ++i) {
            await new Promise((r) => setTimeout(r, 200));
            [note, message, meter] = JSON.parse(await page.evaluate(`JSON.stringify([
                document.getElementById('note').textContent, document.getElementById('message').textContent,
                document.getElementById('meter').getAttribute('aria-valuetext')])`));
            if (wanted(note, message)) break;
        }
        let later = null;
        for (let i = 0; until && i < 50 && !later; ++i) {
            await new Promise((r) => setTimeout(r, 100));
            later = (await page.evaluate(until)) || null;
        }
        if (screenshot) await page.screenshot(screenshot);
        const load = measure && page.busy ? await page.busy(5) : null;
        return { before, note, message, detail: await read('detail'), later, load, meter };
    } finally {
        await page.close();
    }
}

let failed = 0;
const check = (ok, text) => {
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
};
const browsers = [];
if (chromium) browsers.push(['Chromium', chromiumPage]);
if (useFirefox) browsers.push(['Firefox', firefoxPage]);
const notes = [['piano', 0, 69, 'A4'], ['violin', 40, 76, 'E5'], ['trumpet', 56, 60, 'C4'], ['cello', 42, 43, 'G2']];
for (const [browserName, makePage] of browsers) {
    const shot = (suffix) => screenshotPath.replace(/\.png$/, `${browserName === 'Chromium' ? '' : '-firefox'}${suffix}.png`);
    for (const [instrument, program, note, name] of notes) {
        const phone = instrument === 'violin';
        const { before, note: shown, detail, meter, load } = await showing(makePage, { wav: render(program, note) },
            (n) => n === name, 20, { phone, screenshot: instrument === 'piano' ? shot('') : phone ? shot('-phone') : null,
                measure: instrument === 'piano' });
        if (load !== null) console.log(`     ${browserName}: the page's main thread was busy ${(100 * load).toFixed(1)} % of 5 s while tuning`);
        check(before === 'Press Start' && shown === name && meter.startsWith(name),
            `${browserName}: ${instrument} ${name}${phone ? ' at a phone\'s width' : ''}: Start, then the page shows ` +
            `${JSON.stringify(shown)} ${detail} (meter: ${meter})`);
    }
    // A short note in a loop of silence: once it ends, the name dims and the needle goes.
    const { note: shown, later } = await showing(makePage, { wav: render(0, 69, 1) }, (n) => n === 'A4', 20,
        { until: `document.getElementById('note').classList.contains('gone') && document.getElementById('needle').hidden` });
    check(shown === 'A4' && later === true, `${browserName}: the end of a note dims ${JSON.stringify(shown)} and hides the needle`);
    // The reference pitch: a value out of range is said beside the field,
    // and the last good one is kept across visits.
    {
        const page = await makePage({});
        try {
            const settle = () => new Promise((r) => setTimeout(r, 500));
            const type = (value) => page.evaluate(`(() => { const r = document.getElementById('reference');
                r.value = '${value}'; r.dispatchEvent(new Event('input')); return true; })()`);
            await page.open('', false);
            await settle();
            await type('442');
            await type('500');
            const said = await page.evaluate(`document.getElementById('reference-note').textContent`);
            await page.open('', false);
            await settle();
            const kept = await page.evaluate(`document.getElementById('reference').value`);
            check(said === '415 to 466 Hz; tuning to 442 Hz' && kept === '442',
                `${browserName}: A4 = 500 says ${JSON.stringify(said)}, and 442 is kept across visits (${kept})`);
        } finally {
            await page.close();
        }
    }
    // A refused microphone, none at all and a missing worklet each say so.
    for (const [what, microphone, expected, path] of [
        ['a refused microphone', { refused: true }, /refused/, ''],
        ['no microphone', { none: true }, /No microphone|cannot be opened/, ''],
        ['a missing audio worklet', { wav: render(0, 69) }, /worklet cannot be loaded/, 'broken/'],
    ]) {
        const { message } = await showing(makePage, microphone, (_, m) => m !== '', 10, { path });
        check(expected.test(message), `${browserName}: ${what}: the page says ${JSON.stringify(message)}`);
    }
}

pulse?.stop();
server.close();
rmSync(work, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
