// SPDX-License-Identifier: MIT
// Firefox (Debian's firefox-esr) for the web tests: headless, driven over
// Marionette (length-prefixed JSON on a TCP port of 127.0.0.1), with
// PulseAudio as its microphone: a null sink whose monitor is the default
// source, into which recordings are played.  Firefox's own fake devices
// give no audio to an AudioContext; a real sound server does.
import net from 'node:net';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { which } from './chromium.mjs';

export const firefox = process.env.FIREFOX || which('firefox-esr') || which('firefox');
export const havePulse = Boolean(which('pulseaudio') && which('paplay'));

// A sound server of the test's own, its files in `work` (not $HOME).
export async function startPulse(work) {
    const dir = join(work, 'pulse');
    mkdirSync(dir, { recursive: true });
    const socket = join(dir, 'native');
    const env = { ...process.env, HOME: work, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: dir };
    const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--log-target=stderr',
        `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
        '--load=module-null-sink sink_name=mic', '--load=module-always-sink'], { env, stdio: 'ignore' });
    env.PULSE_SERVER = `unix:${socket}`;
    for (let i = 0; i < 50; ++i) {
        if (spawnSync('pactl', ['info'], { env, stdio: 'ignore' }).status === 0) break;
        await new Promise((r) => setTimeout(r, 100));
    }
    spawnSync('pactl', ['set-default-source', 'mic.monitor'], { env, stdio: 'ignore' });
    // Plays a recording into the microphone, over and over, until stopped.
    const play = (wav) => {
        const player = spawn('sh', ['-c', 'while paplay --device=mic "$0"; do :; done', wav],
            { env, stdio: 'ignore', detached: true });
        return () => { try { process.kill(-player.pid); } catch { /* already gone */ } };
    };
    return { env, play, stop: () => server.kill() };
}

// One Firefox with a profile of its own; `prefs` are added to the test's.
// A Firefox that exits before its Marionette port answers (the random port
// taken) is started again on another, up to three times.
export async function openFirefox(work, env, prefs = {}, tries = 3) {
    const profile = mkdtempSync(join(work, 'firefox-'));
    const port = 20000 + Math.floor(Math.random() * 20000);
    const all = {
        'marionette.port': port, 'media.navigator.permission.disabled': true, 'media.autoplay.default': 0,
        'browser.shell.checkDefaultBrowser': false, 'datareporting.policy.dataSubmissionEnabled': false,
        'app.update.disabledForTesting': true, 'network.captive-portal-service.enabled': false, ...prefs,
    };
    writeFileSync(join(profile, 'user.js'),
        Object.entries(all).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});`).join('\n'));
    const child = spawn(firefox, ['--headless', '--marionette', '--no-remote', '--profile', profile, 'about:blank'],
        { env: { ...env, HOME: work, MOZ_CRASHREPORTER_DISABLE: '1' }, stdio: 'ignore' });
    let exited = false;
    child.once('exit', () => { exited = true; });
    // Up to 60 s: a first start on a loaded machine is slow.
    let socket = null;
    for (let i = 0; i < 300 && !socket && !exited; ++i) {
        socket = await new Promise((resolve) => {
            const s = net.connect(port, '127.0.0.1', () => resolve(s));
            s.on('error', () => resolve(null));
        });
        if (!socket) await new Promise((r) => setTimeout(r, 200));
    }
    if (!socket && exited && tries > 1) return openFirefox(work, env, prefs, tries - 1);
    if (!socket) {
        child.kill();
        throw new Error(`Firefox did not start Marionette${exited ? ': it exited' : ' within 60 s'}`);
    }
    // Lengths count bytes: texts such as "−2.4 c" are longer in UTF-8.
    let pending = Buffer.alloc(0), nextId = 0, greeted;
    const greeting = new Promise((resolve) => { greeted = resolve; });
    const waiting = new Map();
    socket.on('data', (chunk) => {
        pending = Buffer.concat([pending, chunk]);
        for (;;) {
            const colon = pending.indexOf(0x3a);
            if (colon < 0) break;
            const length = Number(pending.subarray(0, colon).toString());
            if (pending.length < colon + 1 + length) break;
            const message = JSON.parse(pending.subarray(colon + 1, colon + 1 + length).toString());
            pending = pending.subarray(colon + 1 + length);
            if (!Array.isArray(message)) { greeted(message); continue; }
            const w = waiting.get(message[1]);
            waiting.delete(message[1]);
            if (message[2]) w.reject(new Error(JSON.stringify(message[2])));
            else w.resolve(message[3]);
        }
    });
    await greeting;
    const send = (command, params = {}) => new Promise((resolve, reject) => {
        const id = ++nextId;
        waiting.set(id, { resolve, reject });
        const text = JSON.stringify([0, id, command, params]);
        socket.write(`${Buffer.byteLength(text)}:${text}`);
    });
    await send('WebDriver:NewSession', { capabilities: {} });
    const close = async () => {
        socket.destroy();
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill();
        await exited;
    };
    return { send, close };
}
