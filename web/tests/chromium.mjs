// SPDX-License-Identifier: MIT
// What the web tests share: headless Chromium driven over the DevTools
// protocol on a pipe (nothing but Chromium is needed), and a static server
// on 127.0.0.1 only.
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { join, extname } from 'node:path';

const which = (p) => spawnSync('sh', ['-c', `command -v ${p}`], { encoding: 'utf8' }).stdout.trim();
export const chromium = process.env.CHROMIUM || which('chromium') || which('chromium-browser');
export { which };

// As a web server types them: Chromium takes no icon of another type for an app.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm',
    '.png': 'image/png', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };

// Serves `dir`; `route(path, url)` may answer a path otherwise: a status
// code, another path to serve, or a page of its own ({ html }).
export async function serve(dir, route = (path) => path) {
    const server = createServer((req, res) => {
        const asked = new URL(req.url, 'http://127.0.0.1');
        let path = route(asked.pathname, asked);
        if (typeof path === 'number') { res.writeHead(path).end(); return; }
        if (typeof path === 'object') { res.writeHead(200, { 'content-type': 'text/html' }).end(path.html); return; }
        if (path.endsWith('/')) path += 'index.html';
        const file = join(dir, path.replace(/\.\./g, ''));
        if (!existsSync(file)) { res.writeHead(404).end(); return; }
        res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' }).end(readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// One browser: commands on fd 3, replies on fd 4, each message ended by NUL.
export function openBrowser(work, extraFlags = []) {
    const flags = ['--headless=new', '--remote-debugging-pipe', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${mkdtempSync(join(work, 'profile-'))}`,
        ...extraFlags];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    // HOME too is the test's, so that nothing lands in the user's.
    const child = spawn(chromium, [...flags, 'about:blank'],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'], env: { ...process.env, HOME: work } });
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
    const close = () => {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill();
        return exited;
    };
    return { child, send, close };
}

// A page's session, with `evaluate` for expressions' values.
export async function openPage(browser) {
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
    const evaluate = async (expression) =>
        (await browser.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, sessionId))
            .result.value;
    return { sessionId, evaluate, send: (method, params) => browser.send(method, params, sessionId) };
}
