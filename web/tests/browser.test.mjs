// SPDX-License-Identifier: MIT
// The tuner page in headless Chromium and Firefox ESR, their microphone a
// recording of real instrument notes (a General MIDI sound font's samples
// played by fluidsynth), at desktop and phone widths: Start, each note in
// #note and the meter (which must not move when the note appears), Stop
// releasing the microphone, a chosen target, a note's end held or cleared, a transposing
// instrument with flats, the reference tone in the page's own output, the
// light theme, a reload with the server gone (the service worker), the
// manifest as Chromium installs it, choosing another of several
// microphones, zero cents written without a sign, axe-core,
// and every failure said on the page.
// Chromium is driven over the DevTools protocol on a pipe and hears a fake
// capture file; Firefox over Marionette, hearing a PulseAudio null sink.
// The page is served on 127.0.0.1 only.  Exit 77 without fluidsynth or the
// sound font, or without both browsers.
//   node browser.test.mjs build/web/tuner screenshot.png
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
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

// Samples of full scale 1 as a 16-bit WAV at 48 kHz, in the test's folder.
function wavOf(samples, name) {
    const count = samples.length, wav = Buffer.alloc(44 + 2 * count);
    wav.write('RIFF', 0);
    wav.writeUInt32LE(36 + 2 * count, 4);
    wav.write('WAVEfmt ', 8);
    for (const [at, value, size] of [[16, 16, 4], [20, 1, 2], [22, 1, 2], [24, 48000, 4], [28, 96000, 4], [32, 2, 2],
        [34, 16, 2]]) size === 4 ? wav.writeUInt32LE(value, at) : wav.writeUInt16LE(value, at);
    wav.write('data', 36);
    wav.writeUInt32LE(2 * count, 40);
    samples.forEach((v, i) => wav.writeInt16LE(Math.round(32767 * v), 44 + 2 * i));
    const file = join(work, name);
    writeFileSync(file, wav);
    return file;
}

// A sine, with a vibrato of `depth` cents either side at 5 Hz if asked.
function sine(hz, seconds, depth = 0) {
    const samples = new Float64Array(48000 * seconds);
    for (let i = 0, phase = 0; i < samples.length; ++i) {
        samples[i] = (16000 / 32767) * Math.sin(phase);
        phase += (2 * Math.PI * hz * 2 ** ((depth * Math.sin((2 * Math.PI * 5 * i) / 48000)) / 1200)) / 48000;
    }
    return wavOf(samples, `sine-${hz}-${depth}.wav`);
}

// A guitar's open strings plucked 12 ms apart, each `detunes[k]` cents off
// (three harmonics, ringing 4 s), then its D string alone for 4 s.
function strum(detunes) {
    const rate = 48000, samples = new Float64Array(8 * rate);
    const pluck = (midi, cents, start) => {
        const hz = 440 * 2 ** ((midi - 69) / 12 + cents / 1200), from = Math.round(start * rate);
        for (let i = from; i < Math.min(samples.length, from + 4 * rate); ++i) {
            const t = (i - from) / rate, w = 2 * Math.PI * hz * t;
            samples[i] += 0.07 * Math.exp(-0.5 * t) * (Math.sin(w) + Math.sin(2 * w) / 2 + Math.sin(3 * w) / 3);
        }
    };
    [40, 45, 50, 55, 59, 64].forEach((midi, k) => pluck(midi, detunes[k], 0.012 * k));
    pluck(50, 0, 4);
    return wavOf(samples, `strum-${detunes.join('_')}.wav`);
}

// Under /broken/ the same page, its audio worklet missing; /phone?width=W
// the page in a frame W pixels wide, a phone's screen where the browser's
// window cannot be so narrow (Firefox's is at least 500 pixels).
const { server, url } = await serve(tunerDir, (path, asked) => {
    if (path === '/phone') return { html: `<!doctype html><title>phone</title><body style="margin: 0">` +
        `<iframe src="./" allow="microphone; autoplay" style="border: 0; width: ${Number(asked.searchParams.get('width'))}px; ` +
        'height: 844px"></iframe>' };
    if (!path.startsWith('/broken/')) return path;
    return path === '/broken/worklet.js' ? 404 : path.slice('/broken'.length);
});

// A page in a browser, the same few verbs for both.
async function chromiumPage(microphone) {
    const flags = microphone.wav ? ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream',
        `--use-file-for-fake-audio-capture=${microphone.wav}`]
        : microphone.refused ? ['--use-fake-device-for-media-stream', '--deny-permission-prompts'] : [];
    // Chromium offers installation (beforeinstallprompt) only after a while of use, unless told.
    const browser = openBrowser(work, [...flags, '--bypass-app-banner-engagement-checks']);
    const page = await openPage(browser);
    return {
        evaluate: page.evaluate,
        // A phone's width, or a desktop's without one.
        async open(path, width = null, { at = url } = {}) {
            await page.send('Emulation.setDeviceMetricsOverride', width
                ? { width, height: 844, deviceScaleFactor: 2, mobile: true }
                : { width: 1000, height: 700, deviceScaleFactor: 1, mobile: false });
            await page.send('Emulation.setEmulatedMedia',
                { features: [{ name: 'prefers-color-scheme', value: microphone.light ? 'light' : 'dark' }] });
            await page.send('Page.navigate', { url: at + path });
        },
        async click(id = 'start') {
            // A real mouse click on the button, as a person gives it.
            const box = await page.evaluate(`(() => { const r = document.getElementById('${id}').getBoundingClientRect();
                return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
            for (const type of ['mousePressed', 'mouseReleased'])
                await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
        },
        send: page.send,
        async screenshot(file) {
            const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
            writeFileSync(file, Buffer.from(data, 'base64'));
        },
        // The share of `seconds` that the page's main thread spent on tasks
        // (drawing each reading; the engine runs in the worklet): as time in
        // tasks, and as the thread's processor time, which the test holds.
        // Read over three thirds of it, the least of each kept: other
        // processes on a loaded machine (a test run's other tests) only add
        // to what the page costs, through its caches and clock.
        async busy(seconds) {
            await page.send('Performance.enable', {});
            const metrics = async () => Object.fromEntries((await page.send('Performance.getMetrics', {})).metrics
                .map((m) => [m.name, m.value]));
            const part = seconds / 3;
            let tasks = Infinity, thread = Infinity;
            for (let k = 0; k < 3; ++k) {
                const before = await metrics();
                await new Promise((r) => setTimeout(r, part * 1000));
                const after = await metrics();
                tasks = Math.min(tasks, (after.TaskDuration - before.TaskDuration) / part);
                thread = Math.min(thread, (after.ThreadTime - before.ThreadTime) / part);
            }
            return { tasks, thread };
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
    // The content's colour scheme: 0 dark, 1 light.
    prefs['layout.css.prefers-color-scheme.content-override'] = microphone.light ? 1 : 0;
    const browser = await openFirefox(work, env, prefs);
    const evaluate = async (expression) =>
        (await browser.send('WebDriver:ExecuteScript', { script: `return ${expression};`, args: [] })).value;
    return {
        evaluate,
        // A phone's width is a frame's, inside which the page is then driven.
        async open(path, width = null, { at = url } = {}) {
            await browser.send('WebDriver:SetWindowRect', { width: 1000, height: 700 });
            if (!width) {
                await browser.send('WebDriver:Navigate', { url: at + path });
                return;
            }
            await browser.send('WebDriver:Navigate', { url: `${at}phone?width=${width}` });
            const frame = await browser.send('WebDriver:FindElement', { using: 'css selector', value: 'iframe' });
            await browser.send('WebDriver:SwitchToFrame', { element: Object.values(frame.value)[0] });
        },
        async click(id = 'start') {
            const found = await browser.send('WebDriver:FindElement', { using: 'css selector', value: `#${id}` });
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

// Before Start: every microphone stream the page opens is kept for the
// test, and every connection to the speakers is tapped by an analyser.
const watch = `(() => {
    window.streams = [];
    const open = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
    navigator.mediaDevices.getUserMedia = async (c) => { const s = await open(c); streams.push(s); return s; };
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (to, ...rest) {
        window.audio = this.context; // the page's clock, for waiting on audio time
        if (to instanceof AudioDestinationNode) {
            if (window.tap?.context !== to.context) {
                // A silent source keeps the analyser running once the page's sound stops.
                window.tap = new AnalyserNode(to.context, { fftSize: 16384, smoothingTimeConstant: 0 });
                const silence = new ConstantSourceNode(to.context, { offset: 0 });
                connect.call(silence, window.tap);
                silence.start();
            }
            connect.call(this, window.tap);
        }
        return connect.call(this, to, ...rest);
    };
    return true;
})()`;
const released = `streams.length > 0 && streams.every((s) => s.getTracks().every((t) => t.readyState === 'ended'))`;
// The loudest frequency in the page's output, and its level in dB.
const loudest = `(() => {
    if (!window.tap || tap.context.state === 'closed') return [0, -999]; // a closed context is silent
    const bins = new Float32Array(tap.frequencyBinCount);
    tap.getFloatFrequencyData(bins);
    let best = 0;
    for (let i = 1; i < bins.length; ++i) if (bins[i] > bins[best]) best = i;
    return [best * tap.context.sampleRate / tap.fftSize, Math.max(-999, bins[best])];
})()`;
const state = `JSON.stringify([document.getElementById('note').textContent, document.getElementById('message').textContent,
    document.getElementById('meter').getAttribute('aria-valuetext'), document.getElementById('meter').getBoundingClientRect().top,
    document.getElementById('note').className])`;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// Reads `expression` in the page until it is true (truthy), for at most
// `seconds`; gives its last value.  A loaded machine takes longer, never
// a fixed while.
async function waitFor(page, expression, seconds = 20) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        const value = await page.evaluate(expression);
        if (value || Date.now() > end) return value;
        await pause(100);
    }
}
const loaded = `document.readyState === 'complete' && !!document.getElementById('start')`;

// Opens the page, runs `setup`, presses Start, and reads #note and
// #message until `wanted` holds; then, if asked, waits for `until`, and
// gives the page to `more` before closing it.
async function showing(makePage, microphone, wanted, seconds,
    { path = '', setup = null, until = null, screenshot = null, measure = false, more = null } = {}) {
    const page = await makePage(microphone);
    try {
        await page.open(path);
        await waitFor(page, loaded);
        await page.evaluate(watch);
        if (setup) await page.evaluate(setup);
        const [before, , , top] = JSON.parse(await page.evaluate(state));
        await page.click();
        // The meter is read with the note, in one evaluation: later (after a
        // screenshot or the load measurement) the note may have ended.
        let note = '', message = '', meter = '', moved = 0;
        for (let i = 0; i < seconds * 5; ++i) {
            await pause(200);
            let at;
            [note, message, meter, at] = JSON.parse(await page.evaluate(state));
            moved = at - top;
            if (wanted(note, message)) break;
        }
        const later = until ? (await waitFor(page, until, 5)) || null : null;
        if (screenshot) await page.screenshot(screenshot);
        const load = measure && page.busy ? await page.busy(5) : null;
        const extra = more ? await more(page) : null;
        return { before, note, message, detail: await page.evaluate(`document.getElementById('detail').textContent`),
            later, load, meter, moved, extra };
    } finally {
        await page.close();
    }
}

// axe-core from the npm registry under web/tests/axe's lockfile, if it can
// be reached; its checks are skipped otherwise.
const axeDir = join(work, 'axe');
cpSync(join(dirname(fileURLToPath(import.meta.url)), 'axe'), axeDir, { recursive: true });
const axeInstall = spawnSync('npm', ['ci', '--ignore-scripts', '--no-audit', '--no-fund'], { cwd: axeDir, encoding: 'utf8' });
const axeSource = axeInstall.status === 0 ? readFileSync(join(axeDir, 'node_modules/axe-core/axe.min.js'), 'utf8') : null;
if (!axeSource) console.log('skip axe-core: the npm registry cannot be reached');
async function violations(page) {
    await page.evaluate(`(() => { (0, eval)(${JSON.stringify(axeSource)}); return true; })()`);
    return JSON.parse(await page.evaluate(`axe.run(document).then((r) => JSON.stringify(r.violations.map((v) =>
        \`\${v.id} (\${v.nodes.map((n) => n.target.join(' ')).join(', ')})\`)))`));
}

let failed = 0;
const check = (ok, text) => {
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
};
const browsers = [];
if (chromium) browsers.push(['Chromium', chromiumPage]);
if (useFirefox) browsers.push(['Firefox', firefoxPage]);
const choose = (id, value) => `(() => { const e = document.getElementById('${id}'); e.value = '${value}';
    e.dispatchEvent(new Event('change')); return true; })()`;
const tick = (id) => `(() => { document.getElementById('${id}').click(); return true; })()`;
// The engine's tables reach the page's lists once its own tuner has loaded.
const tablesIn = `new Promise((done) => { const ready = () => document.getElementById('instrument').options.length > 1
    ? done(true) : setTimeout(ready, 50); ready(); })`;
const type = (id, value) => `(() => { const e = document.getElementById('${id}'); e.value = '${value}';
    e.dispatchEvent(new Event('input')); return true; })()`;
const setReference = (a4) => type('reference', a4);
const notes = [['piano', 0, 69, 'A4'], ['violin', 40, 76, 'E5'], ['trumpet', 56, 60, 'C4'], ['cello', 42, 43, 'G2']];
for (const [browserName, makePage] of browsers) {
    const shot = (suffix) => screenshotPath.replace(/\.png$/, `${browserName === 'Chromium' ? '' : '-firefox'}${suffix}.png`);
    // The main thread's share while tuning, held to 3 % (Chromium's figures only).
    const busyCheck = (load, what) => {
        if (load) check(load.thread <= 0.03, `${browserName}: the page's main thread was busy ` +
            `${(100 * load.thread).toFixed(1)} % of the least third of 5 s (${(100 * load.tasks).toFixed(1)} % in tasks) while tuning ${what}`);
    };
    for (const [instrument, program, note, name] of notes) {
        const piano = instrument === 'piano';
        // The piano also: the load while tuning, axe-core's checks, and Stop.
        const { before, note: shown, detail, meter, load, moved, extra } = await showing(makePage, { wav: render(program, note) },
            (n) => n === name, 20, { screenshot: piano ? shot('') : null, measure: piano,
                more: piano ? async (page) => {
                    const found = axeSource ? await violations(page) : null;
                    await page.click();
                    return { found, released: await waitFor(page, released, 5),
                        after: await page.evaluate(`document.getElementById('start').textContent`) };
                } : null });
        busyCheck(load, `a piano's ${name}`);
        check(before === 'Press Start' && shown === name && meter.startsWith(name) && moved === 0,
            `${browserName}: ${instrument} ${name}: Start, then the page shows ` +
            `${JSON.stringify(shown)} ${detail} (meter: ${meter}; it moved ${moved} px)`);
        if (extra?.found) check(extra.found.length === 0, `${browserName}: axe-core finds ${extra.found.length ? extra.found.join(', ') : 'no violation'}`);
        if (extra) check(extra.released === true && extra.after === 'Start the tuner',
            `${browserName}: Stop ends every microphone track (${extra.released}) and offers ${JSON.stringify(extra.after)}`);
    }
    // On a phone, at each common width: once a note 45 cents sharp shows
    // (its needle near the edge) and, where there are several, the list of
    // microphones, nothing shown lies outside the
    // screen (each box as far as its ancestors let it show) and the page
    // does not scroll sideways.
    const outside = (width) => `JSON.stringify({ viewport: innerWidth, scroll: document.documentElement.scrollWidth,
        outside: [...document.querySelectorAll('body *')].flatMap((e) => {
            const r = e.getBoundingClientRect();
            let { left, right } = r;
            for (let a = e.parentElement; a; a = a.parentElement) {
                if (getComputedStyle(a).overflowX === 'visible') continue;
                const clip = a.getBoundingClientRect();
                left = Math.max(left, clip.left);
                right = Math.min(right, clip.right);
            }
            return r.width > 0 && right > left && (left < -0.5 || right > ${width} + 0.5)
                ? [(e.id || e.tagName.toLowerCase()) + ' ' + Math.round(left) + ' to ' + Math.round(right)] : [];
        }) })`;
    {
        const page = await makePage({ wav: sine(659.2551 * 2 ** (45 / 1200), 12), phone: true });
        try {
            for (const width of [320, 360, 390, 414]) {
                await page.open('', width);
                await waitFor(page, loaded);
                await page.click();
                const shown = await waitFor(page, `document.getElementById('note').textContent === 'E5'
                    && document.getElementById('microphone').options.length > 0`);
                const fit = JSON.parse(await page.evaluate(outside(width)));
                if (width === 390) await page.screenshot(shot('-phone'));
                check(shown && fit.viewport === width && fit.scroll <= width && fit.outside.length === 0,
                    `${browserName}: E5 +45 c at ${width} px: ${shown ? 'shown' : 'not shown'}, the page ${fit.viewport} px ` +
                    `wide, scrolling ${fit.scroll} px, ${fit.outside.length ? `outside the screen: ${fit.outside.join(', ')}`
                        : 'nothing outside the screen'}`);
            }
        } finally {
            await page.close();
        }
    }
    // A sustained note whose reading moves all the time (a sine with a
    // vibrato of 30 cents either side): the main thread stays under 3 %
    // busy, and the needle is where the numbers say at every frame (no
    // transition trailing them).  The needle's place is read from layout,
    // which shows a transition's progress, with the text in the same frame;
    // only after the load is measured, as it costs the thread a layout a frame.
    {
        const { note: shown, load, extra } = await showing(makePage, { wav: sine(440, 16, 30) }, (n) => n === 'A4', 20, {
            measure: true,
            more: async (page) => {
                await page.evaluate(`(() => { window.needle = { frames: 0, worst: 0 };
                const frame = () => {
                    const m = document.getElementById('meter').getBoundingClientRect();
                    const n = document.getElementById('needle').getBoundingClientRect();
                    const text = document.getElementById('detail').textContent.match(/([\u2212+]?)([0-9.]+) c$/);
                    if (text && !document.getElementById('track').classList.contains('off')) {
                        const cents = Math.max(-50, Math.min(50, (text[1] === '\u2212' ? -1 : 1) * Number(text[2])));
                        const at = (100 * (n.left + n.width / 2 - (m.left + m.width / 2))) / m.width;
                        needle.worst = Math.max(needle.worst, Math.abs(at - cents));
                        ++needle.frames;
                    }
                    requestAnimationFrame(frame);
                };
                requestAnimationFrame(frame);
                return true; })()`);
                await waitFor(page, 'needle.frames >= 100');
                return JSON.parse(await page.evaluate('JSON.stringify(needle)'));
            },
        });
        busyCheck(load, 'a sine with vibrato');
        check(shown === 'A4' && extra.frames > 20 && extra.worst < 0.5, `${browserName}: a sine with vibrato: over ` +
            `${extra.frames} frames the needle is at most ${extra.worst.toFixed(2)} c from the cents shown`);
    }
    // A guitar's high E 80 cents flat: the page names its string and
    // target, E4 at -80 c, not the D#4 nearest.
    {
        const { note: shown, detail, extra: aimed } = await showing(makePage, { wav: sine(329.628 * 2 ** (-80 / 1200), 12) },
            (n) => n === 'E4', 20, { setup: `${tablesIn}.then(() => ${choose('instrument', 'guitar')})`,
                more: (page) => page.evaluate(`document.getElementById('target').textContent`) });
        check(shown === 'E4' && /^String 1 +E4 = 329\.63 Hz$/.test(aimed) && detail.endsWith('\u221280.0 c'),
            `${browserName}: a guitar's E4 80 c flat shows ${JSON.stringify(shown)} ${JSON.stringify(aimed)} ${detail}`);
    }
    // A chosen target: A#4 reads against A4, about +100 c, not as the note nearest.
    {
        const { note: shown, detail, extra: aimed } = await showing(makePage, { wav: sine(440 * 2 ** (1 / 12), 12) },
            (n) => n === 'A4', 20, { setup: `${tablesIn}.then(() => ${type('target-choice', 'A4')})`,
                more: (page) => page.evaluate(`document.getElementById('target').textContent`) });
        const cents = Number(detail.match(/([\u2212+]?)([0-9.]+) c$/)?.slice(1).join('').replace('\u2212', '-'));
        check(shown === 'A4' && /^Target +A4 = 440\.00 Hz$/.test(aimed) && Math.abs(cents - 100) < 1,
            `${browserName}: A#4 against the target A4 shows ${JSON.stringify(shown)} ${JSON.stringify(aimed)} ${detail}`);
    }
    // Strum view: a strum of six strings shows a needle per string within
    // a few cents of its detune (its text and its place), and the D string
    // alone the one-note display again, by itself, the buttons below staying
    // where they were; the main thread's load over the strums and the
    // string alone, as for one note.
    {
        const detunes = [-10, 8, -5, 12, 15, -12];
        const strings = `[...document.querySelectorAll('#strings .string')].map((r) => {
            const m = r.querySelector('.string-cents').textContent.match(/^([\u2212+]?)([0-9.]+) c$/);
            const at = Number.parseFloat(r.querySelector('.track').style.transform.slice('translateX('.length));
            return [r.querySelector('.string-name').textContent, m ? (m[1] === '\u2212' ? -1 : 1) * Number(m[2]) : null,
                Number.isNaN(at) ? null : at]; })`;
        const near = `(() => { const s = ${strings}, d = ${JSON.stringify(detunes)};
            return !document.getElementById('strings').classList.contains('away') &&
                document.getElementById('one-note').classList.contains('away') &&
                s.length === 6 && s.every(([, c, at], k) => c !== null && Math.abs(c - d[k]) < 3 && Math.abs(at - c) < 0.1)
                && JSON.stringify(s); })()`;
        const alone = `document.getElementById('strings').classList.contains('away') &&
            !document.getElementById('one-note').classList.contains('away') &&
            document.getElementById('note').textContent === 'D3'`;
        const { extra, load } = await showing(makePage, { wav: strum(detunes) }, (n) => n !== 'Press Start', 20, {
            setup: choose('strum', 'auto'), measure: true,
            more: async (page) => {
                const below = `document.getElementById('start').getBoundingClientRect().top`;
                const all = await waitFor(page, near), allBelow = await page.evaluate(below);
                const one = await waitFor(page, alone), oneBelow = await page.evaluate(below);
                return { all, one, moved: oneBelow - allBelow, last: await page.evaluate(`JSON.stringify(${strings})`) };
            } });
        busyCheck(load, 'strums in strum view');
        check(extra.all && extra.one === true && extra.moved === 0, `${browserName}: a strum of strings ` +
            `${detunes.join(', ')} c off shows ${extra.all || `not all strings near: ${extra.last}`}; D3 alone ` +
            `${extra.one ? 'the one-note display' : 'not the one-note display'}; Start moved ${extra.moved} px`);
    }
    // The strobe, measured from its canvas between the frames it draws: at
    // the page's frame rate, half and a quarter of it (every second or
    // fourth frame given to the page), its stripes move the way of the
    // cents in every frame, never back, and never stand still out of
    // tune.  One 440 Hz sine, the cents set by the reference.
    {
        const rows = [];
        await showing(makePage, { wav: sine(440, 60) }, (n) => n === 'A4', 20, { screenshot: shot('-strobe'),
            setup: `(() => { ${choose('display', 'strobe')};
                const raf = window.requestAnimationFrame.bind(window);
                window.strobeRun = { every: 1, shifts: [], last: null };
                const canvas = document.getElementById('strobe');
                const record = () => {
                    const row = canvas.getContext('2d').getImageData(0, canvas.height / 2, canvas.width, 1).data;
                    const alpha = Array.from({ length: canvas.width }, (_, x) => row[4 * x + 3]), last = strobeRun.last;
                    strobeRun.last = alpha;
                    if (!last) return;
                    // The shift, under half a stripe either way, that best lays the last frame on this one.
                    let best = 0, least = Infinity;
                    for (let d = -23; d <= 23; ++d) {
                        let sum = 0;
                        for (let x = 24; x < canvas.width - 24; ++x) sum += Math.abs(alpha[x] - last[x - d]);
                        if (sum < least) { least = sum; best = d; }
                    }
                    strobeRun.shifts.push(best);
                };
                window.requestAnimationFrame = (draw) => {
                    let n = 0;
                    const wait = (t) => { if (++n < strobeRun.every) raf(wait); else { draw(t); record(); } };
                    return raf(wait);
                };
                return true; })()`,
            more: async (page) => {
                for (const every of [1, 2, 4])
                    for (const cents of [-45, -12, -3, 3, 12, 45]) {
                        await page.evaluate(`(() => { strobeRun.every = ${every}; return true; })()`);
                        await page.evaluate(setReference((440 * 2 ** (-cents / 1200)).toFixed(4)));
                        const read = `(() => { const m = document.getElementById('detail').textContent
                            .match(/([\u2212+]?)([0-9.]+) c$/); return m && Math.abs((m[1] === '\u2212' ? -1 : 1) *
                            Number(m[2]) - ${cents}) < 1; })()`;
                        const shown = await waitFor(page, read, 10);
                        await page.evaluate(`(() => { strobeRun.shifts = []; strobeRun.last = null; return true; })()`);
                        await waitFor(page, 'strobeRun.shifts.length >= 12', 10);
                        rows.push({ every, cents, shown, shifts: await page.evaluate('strobeRun.shifts') });
                    }
            },
        });
        const wrong = rows.filter((r) => !r.shown || r.shifts.length < 12 || r.shifts.some((d) => d * r.cents < 0) ||
            Math.abs(r.shifts.reduce((a, d) => a + d, 0) / r.shifts.length) < 0.5);
        check(rows.length === 18 && wrong.length === 0, `${browserName}: the strobe at every frame, every second and ` +
            `every fourth, moves with the cents: ${rows.map((r) => `${r.cents > 0 ? '+' : ''}${r.cents} c/${r.every}: ` +
            `${(r.shifts.reduce((a, d) => a + d, 0) / Math.max(1, r.shifts.length)).toFixed(1)} px`).join(', ')}` +
            (wrong.length ? `; wrong: ${JSON.stringify(wrong)}` : ''));
    }
    // Every setting is kept between visits: a tenor saxophone's
    // transposition, a guitar in drop D with a capo, Werckmeister III in G,
    // a Scala file, the strobe, the in-tune range, a string's tone, strum
    // view always showing every string and a target.
    {
        const page = await makePage({});
        try {
            const values = `JSON.stringify(['transpose', 'instrument', 'tuning', 'capo', 'temperament', 'key', 'display',
                'in-tune', 'tone-note', 'strum', 'target-choice'].map((id) => document.getElementById(id).value)
                .concat(document.getElementById('scala-name').textContent))`;
            const wanted = JSON.stringify(['14', 'guitar', 'drop-d', '2', 'werckmeister3', 'G', 'strobe', '2', 'string:40',
                'all', 'Bb3', 'Scale: fifths.scl']);
            await page.open('');
            await waitFor(page, loaded);
            await page.evaluate(tablesIn);
            await page.evaluate(`(() => { ${choose('transpose', '14')}; ${choose('instrument', 'guitar')};
                ${choose('tuning', 'drop-d')}; const capo = document.getElementById('capo'); capo.value = '2';
                capo.dispatchEvent(new Event('input')); ${choose('temperament', 'werckmeister3')}; ${choose('key', 'G')};
                ${choose('display', 'strobe')}; const range = document.getElementById('in-tune'); range.value = '2';
                range.dispatchEvent(new Event('input')); ${choose('tone-note', 'string:40')}; ${choose('strum', 'all')};
                ${type('target-choice', 'Bb3')};
                const files = new DataTransfer(), scala = document.getElementById('scala');
                files.items.add(new File(['fifths\\n2\\n3/2\\n2/1\\n'], 'fifths.scl'));
                scala.files = files.files; scala.dispatchEvent(new Event('change')); return true; })()`);
            const before = await waitFor(page, `${values} === ${JSON.stringify(wanted)} && ${values}`, 5);
            await page.open('');
            await waitFor(page, loaded);
            await page.evaluate(tablesIn);
            const after = await waitFor(page, `${values} === ${JSON.stringify(wanted)} && ${values}`, 5) ||
                await page.evaluate(values);
            check(after === wanted && before === wanted, `${browserName}: the settings kept across a reload: ${after}`);
            // A target with an instrument says which wins; one that does not read says so, and the last is kept.
            const wins = await waitFor(page, `document.getElementById('target-note').textContent`, 5);
            await page.evaluate(type('target-choice', 'H9'));
            const refused = await page.evaluate(`document.getElementById('target-note').textContent`);
            check(wins === 'The target wins over the strings; empty it to tune them'
                && refused === 'A note (A4, B\u266d3) or 1 to 20000 Hz; still Bb3',
                `${browserName}: the target beside an instrument: ${JSON.stringify(wins)}; H9: ${JSON.stringify(refused)}`);
            // A Scala file that does not parse is said with its line, and the last good one stays.
            await page.evaluate(`(() => { const files = new DataTransfer(), scala = document.getElementById('scala');
                files.items.add(new File(['bad\\n2\\n3/0\\n2/1\\n'], 'bad.scl'));
                scala.files = files.files; scala.dispatchEvent(new Event('change')); return true; })()`);
            const said = await waitFor(page, `document.getElementById('scala-note').textContent`, 5);
            check(said === 'bad.scl, line 3: not a ratio or cents; still fifths.scl',
                `${browserName}: a bad Scala file is said: ${JSON.stringify(said)}`);
        } finally {
            await page.close();
        }
    }
    // A transposing instrument: concert A4 is written F#5 on an E-flat
    // instrument, Gb5 with flats.
    {
        const { note: shown } = await showing(makePage, { wav: render(0, 69) }, (n) => n === 'G\u266d5', 20,
            { setup: `${choose('transpose', '9')} && ${choose('spelling', 'flats')}` });
        check(shown === 'G\u266d5', `${browserName}: concert A4 on an E-flat instrument, with flats, shows ${JSON.stringify(shown)}`);
    }
    // A short note in a loop of silence: once it ends, the note is cleared,
    // or held dimmed with "hold the last note".
    for (const held of [false, true]) {
        const { note: shown, later } = await showing(makePage, { wav: render(0, 69, 1) }, (n) => n === 'A4', 20, {
            setup: held ? tick('hold') : null,
            until: held ? `document.getElementById('note').className === 'held' && document.getElementById('note').textContent === 'A4'`
                : `document.getElementById('note').textContent === 'Play a note' && document.getElementById('track').classList.contains('off')`,
        });
        check(shown === 'A4' && later === true,
            `${browserName}: the end of ${JSON.stringify(shown)} ${held ? 'holds it, dimmed' : 'clears it and the needle'}`);
    }
    // A4 = 442 and a 442 Hz sine, which the engine reads a few thousandths
    // of a cent either side of zero: every text the page writes for it (an
    // observer sees each) says "0.0 c" and "in tune", never with a sign.
    {
        const { note: shown, extra: marked } = await showing(makePage, { wav: sine(442, 8) }, (n) => n === 'A4', 20, {
            setup: `(() => { const r = document.getElementById('reference'); r.value = '442';
                r.dispatchEvent(new Event('input'));
                const detail = document.getElementById('detail'), meter = document.getElementById('meter');
                window.written = new Set();
                new MutationObserver(() => { written.add(detail.textContent); written.add(meter.getAttribute('aria-valuetext')); })
                    .observe(document.querySelector('main'), { subtree: true, childList: true, characterData: true,
                        attributes: true });
                return true; })()`,
            // 3 s of the page's audio, by its own clock.
            more: async (page) => {
                const start = await page.evaluate('audio.currentTime');
                await waitFor(page, `audio.currentTime >= ${start + 3}`);
                const written = JSON.parse(await page.evaluate(`JSON.stringify([...written])`));
                return { written, mark: await page.evaluate(`document.getElementById('mark').className`) };
            },
        });
        const { written: seen, mark } = marked;
        const signed = seen.filter((t) => /[\u2212+-]0\.0 c|(minus|plus) 0 cent/.test(t));
        check(mark === 'on', `${browserName}: the 442 Hz sine at A4 = 442 is marked in tune (${JSON.stringify(mark)})`);
        check(shown === 'A4' && seen.some((t) => t.endsWith(' 0.0 c')) && seen.includes('A4, in tune') && signed.length === 0,
            `${browserName}: a 442 Hz sine at A4 = 442 is written ${JSON.stringify(seen.filter((t) => / c$/.test(t)))}` +
            `${signed.length ? `, signed: ${JSON.stringify(signed)}` : ', never with a sign'}`);
    }
    // The reference pitch: a value out of range is said beside the field,
    // the last good one is kept across visits, and the reference tone
    // sounds at it in the page's output until pressed again.
    {
        const page = await makePage({});
        try {
            const type = (value) => page.evaluate(`(() => { const r = document.getElementById('reference');
                r.value = '${value}'; r.dispatchEvent(new Event('input')); return true; })()`);
            await page.open('');
            await waitFor(page, loaded);
            await type('442');
            await type('500');
            const said = await page.evaluate(`document.getElementById('reference-note').textContent`);
            await page.open('');
            await waitFor(page, loaded);
            const kept = await page.evaluate(`document.getElementById('reference').value`);
            check(said === '415 to 466 Hz; tuning to 442 Hz' && kept === '442',
                `${browserName}: A4 = 500 says ${JSON.stringify(said)}, and 442 is kept across visits (${kept})`);
            // Firefox offers no installation to a page: its button, which would do nothing, stays hidden.
            if (browserName === 'Firefox') {
                const hidden = await page.evaluate(`document.getElementById('install').hidden`);
                check(hidden === true, `${browserName}: the Install button ${hidden ? 'stays hidden' : 'shows'} with no offer`);
            }
            await page.evaluate(watch);
            await page.click('tone');
            // Firefox may start the audio a moment after the click.
            const sounding = `(() => { const [f, d] = ${loudest}; return Math.abs(f - 442) < 3 && d > -40; })()`;
            await waitFor(page, sounding, 5);
            const [hz, db] = await page.evaluate(loudest);
            await page.click('tone');
            await waitFor(page, `${loudest}[1] < -90`, 5);
            const [, after] = await page.evaluate(loudest);
            check(Math.abs(hz - 442) < 3 && db > -40 && after < -90,
                `${browserName}: the reference tone sounds at ${hz.toFixed(1)} Hz (${db.toFixed(0)} dB), then stops (${after.toFixed(0)} dB)`);
            // Any note, and a string of the instrument set, at A4 = 442.
            await page.evaluate(tablesIn);
            for (const [what, setup, expected] of [
                ['C5', choose('tone-note', 'note:72'), 442 * 2 ** (3 / 12)],
                ['a guitar\'s string 1', `${choose('instrument', 'guitar')} && ${choose('tone-note', 'string:64')}`,
                    442 * 2 ** (-5 / 12)],
            ]) {
                await page.evaluate(setup);
                await waitFor(page, `!document.getElementById('tone').textContent.includes('A4')`, 5);
                await page.click('tone');
                await waitFor(page, `(() => { const [f, d] = ${loudest}; return Math.abs(f - ${expected}) < 3 && d > -40; })()`, 5);
                const [f, level] = await page.evaluate(loudest);
                await page.click('tone');
                await waitFor(page, `${loudest}[1] < -90`, 5);
                check(Math.abs(f - expected) < 3 && level > -40, `${browserName}: the tone for ${what} sounds at ` +
                    `${f.toFixed(1)} Hz (${expected.toFixed(1)} Hz wanted, ${level.toFixed(0)} dB)`);
            }
        } finally {
            await page.close();
        }
    }
    // Several microphones (Chromium's fake capture offers three, each
    // playing the recording; Firefox's one PulseAudio source is not a
    // list): choosing another while tuning ends the tracks in use and
    // captures from the chosen one, which the list then shows, still tuning.
    if (browserName === 'Chromium') {
        const read = `JSON.stringify({ field: !document.getElementById('microphone-field').hidden,
            options: [...document.getElementById('microphone').options].map((o) => o.value),
            selected: document.getElementById('microphone').value, streams: streams.length,
            ended: streams.slice(0, -1).every((s) => s.getTracks().every((t) => t.readyState === 'ended')),
            device: streams.at(-1)?.getAudioTracks()[0].getSettings().deviceId,
            live: streams.at(-1)?.getAudioTracks()[0].readyState, note: document.getElementById('note').textContent })`;
        const { extra: { before, other, after } } = await showing(makePage, { wav: render(0, 69) }, (n) => n === 'A4', 20, {
            more: async (page) => {
                // The list is filled once capture has started.
                await waitFor(page, `!document.getElementById('microphone-field').hidden`, 5);
                const before = JSON.parse(await page.evaluate(read));
                const other = before.options.find((id) => id !== before.selected) ?? '';
                await page.evaluate(choose('microphone', other));
                await waitFor(page, `streams.length > 1 && document.getElementById('note').textContent === 'A4'`);
                return { before, other, after: JSON.parse(await page.evaluate(read)) };
            } });
        check(before.field && before.options.length > 1 && before.device === before.selected && other !== ''
            && after.streams === 2 && after.ended && after.device === other && after.live === 'live'
            && after.selected === other && after.note === 'A4',
            `${browserName}: ${before.options.length} microphones, the list ${before.field ? 'shown' : 'hidden'}; ` +
            `choosing another (${other.slice(0, 8)}) ${after.ended ? 'ends the first' : 'leaves the first open'} and ` +
            `captures from ${after.device?.slice(0, 8)} (${after.live}; ${after.streams} streams in all), the list ` +
            `showing ${after.selected.slice(0, 8)}, the page ${JSON.stringify(after.note)}`);
    }
    // Installable as Chromium sees it: the manifest parsed without errors,
    // a name, standalone, start and scope inside the page, its theme colour
    // the page's meta tag's (for the dark setting the test gives), every
    // icon loading at the size it declares, and no installability error;
    // then Chromium's offer of installation shows the page's Install button,
    // which, pressed, prompts and goes.
    if (browserName === 'Chromium') {
        const page = await makePage({});
        try {
            await page.open('');
            await page.send('Page.enable', {});
            await waitFor(page, loaded);
            const { errors, manifest } = await page.send('Page.getAppManifest', {});
            const inside = (u) => typeof u === 'string' && u.startsWith(url);
            // Colours compared as the page computes them.
            const colour = (c) => page.evaluate(`(() => { const e = document.createElement('i');
                e.style.color = ${JSON.stringify(c)}; document.body.append(e);
                const v = getComputedStyle(e).color; e.remove(); return v; })()`);
            const meta = await page.evaluate(`[...document.querySelectorAll('meta[name=theme-color]')]
                .find((m) => !m.media || matchMedia(m.media).matches)?.content ?? ''`);
            const themed = meta !== '' && manifest?.themeColor !== undefined
                && await colour(meta) === await colour(manifest.themeColor);
            // Each icon as the page loads it: its pixels, against "sizes" ("0x0" for an SVG's "any").
            const icons = await page.evaluate(`Promise.all(${JSON.stringify(manifest?.icons ?? [])}.map(async (i) => {
                const img = new Image();
                img.src = i.url;
                try { await img.decode(); } catch { return i.url + ': does not load'; }
                const size = img.naturalWidth + 'x' + img.naturalHeight;
                return i.sizes === '0x0' || i.sizes === size ? '' : i.url + ': ' + size + ', declared ' + i.sizes;
            }))`);
            const wrong = icons.filter((t) => t !== '');
            const { installabilityErrors } = await page.send('Page.getInstallabilityErrors', {});
            const refused = installabilityErrors.map((e) => e.errorId);
            check(errors.length === 0 && manifest?.name && manifest.display === 'kStandalone'
                && inside(manifest.startUrl) && inside(manifest.scope) && themed && icons.length > 0
                && wrong.length === 0 && refused.length === 0,
                `${browserName}: installable: ${JSON.stringify(manifest?.name)}, ${manifest?.display}, ` +
                `start ${manifest?.startUrl}, scope ${manifest?.scope}, theme ${manifest?.themeColor} ` +
                `(meta ${meta}), ${icons.length} icons${wrong.length ? ` (${wrong.join('; ')})` : ''}; ` +
                `manifest errors: ${errors.map((e) => e.message).join('; ') || 'none'}; ` +
                `installability errors: ${refused.join(', ') || 'none'}`);
            const offered = await waitFor(page, `!document.getElementById('install').hidden`);
            await page.click('install');
            const gone = await waitFor(page, `document.getElementById('install').hidden`, 5);
            check(offered && gone, `${browserName}: the Install button ${offered ? 'shows when the browser offers ' +
                'installation' : 'never shows'}${gone ? ', and goes once pressed' : ', and stays when pressed'}`);
        } finally {
            await page.close();
        }
    }
    // The light theme, after the system setting.
    {
        const { note: shown, extra } = await showing(makePage, { wav: render(0, 69), light: true }, (n) => n === 'A4', 20,
            { screenshot: shot('-light'), more: (page) => page.evaluate(`getComputedStyle(document.body).backgroundColor`) });
        const [r, g, b] = (extra.match(/\d+/g) || []).map(Number);
        check(shown === 'A4' && r + g + b > 600, `${browserName}: a light system setting gives a light page (${extra})`);
    }
    // Offline: once the service worker has cached the page, a reload with
    // the server gone still shows it, and it still tunes.
    {
        const offline = await serve(tunerDir);
        const page = await makePage({ wav: render(0, 69) });
        try {
            await page.open('', null, { at: offline.url });
            const ready = await waitFor(page, `!!navigator.serviceWorker?.controller`, 10);
            offline.server.close();
            offline.server.closeAllConnections();
            await page.open('', null, { at: offline.url });
            await waitFor(page, loaded);
            const heading = await page.evaluate(`document.querySelector('h1')?.textContent ?? ''`);
            await page.click();
            await waitFor(page, `document.getElementById('note').textContent === 'A4'`);
            const shown = await page.evaluate(`document.getElementById('note').textContent`);
            check(ready && heading !== '' && shown === 'A4',
                `${browserName}: reloaded with the server gone, the page shows ${JSON.stringify(heading)} and tunes ${JSON.stringify(shown)}`);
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
