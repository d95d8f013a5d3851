// SPDX-License-Identifier: MIT
// The packed tarball as projects consume it, each with its tools from the
// npm registry under the lockfile in consumers/ (installed without their
// install scripts): CommonJS in node, strict TypeScript projects at the
// oldest TypeScript the README names (node16 resolution through both
// entries, import and require; bundler resolution), pages bundled by
// esbuild, vite (no config; the page and a module Worker), webpack 5 (no
// rules or plugins), rollup (node-resolve and its asset plugin) and parcel
// (no settings), the vite page again from vite's dev server with the
// README's one setting, plain ES modules from node_modules with no import
// map (which must fetch the .wasm once for both entries), and the tuner
// inside an AudioWorklet, each loaded in headless Chromium.
// Exit 77 when the registry cannot be reached.
//   node consumers.test.mjs build/web/package
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, serve, openBrowser, openPage } from './chromium.mjs';

const packageDir = process.argv[2];
const here = dirname(fileURLToPath(import.meta.url));
const work = mkdtempSync(join(tmpdir(), 'tunepitch-consumers-'));
const run = (command, args, options = {}) =>
    spawnSync(command, args, { cwd: work, encoding: 'utf8', ...options });

cpSync(join(here, 'consumers'), work, { recursive: true });
execFileSync('npm', ['pack', '--pack-destination', work, '--offline', '--silent'], { cwd: packageDir });
const tarball = readdirSync(work).find((f) => f.endsWith('.tgz'));
const started = Date.now();
const tools = run('npm', ['ci', '--ignore-scripts', '--no-audit', '--no-fund']);
if (tools.status !== 0) {
    console.log(`the npm registry cannot be reached for the consumers' tools: skipped\n${tools.stderr}`);
    rmSync(work, { recursive: true, force: true });
    process.exit(77);
}
console.log(`     npm ci of the tools: ${((Date.now() - started) / 1000).toFixed(1)} s`);
const installed = run('npm', ['install', '--ignore-scripts', '--no-save', '--no-audit', '--no-fund', '--offline',
    `./${tarball}`]);
if (installed.status !== 0) throw new Error(installed.stderr);

let failed = 0;
const check = (ok, text, detail = '') => {
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}${ok || !detail ? '' : `\n${detail}`}`);
};

const cjs = run('node', ['consumer.cjs']);
check(cjs.status === 0, `require('tunepitch') in node ${process.version}: ${cjs.stdout.trim()}`, cjs.stderr);
const tsc = run(join(work, 'node_modules/.bin/tsc'), ['-p', 'tsconfig.json']);
check(tsc.status === 0, 'a strict TypeScript project (node16) type-checks both entries, by import and by require',
    tsc.stdout);
const tscBundler = run(join(work, 'node_modules/.bin/tsc'), ['-p', 'tsconfig.bundler.json']);
check(tscBundler.status === 0, 'a strict TypeScript project with moduleResolution bundler type-checks both entries',
    tscBundler.stdout);

const esbuild = run(join(work, 'node_modules/.bin/esbuild'), ['app-esbuild.js', '--bundle', '--format=esm',
    '--platform=browser', '--outfile=dist-esbuild/app.js', '--log-level=error']);
check(esbuild.status === 0, 'esbuild bundles it for the browser', esbuild.stderr);
cpSync(join(work, 'page.html'), join(work, 'dist-esbuild/index.html'));
cpSync(join(work, 'node_modules/tunepitch/tunepitch-wasm.wasm'), join(work, 'dist-esbuild/tunepitch-wasm.wasm'));
const vite = run(join(work, 'node_modules/.bin/vite'), ['build', '--outDir', 'dist-vite', '--logLevel', 'error']);
check(vite.status === 0, 'vite bundles it for the browser, and for a module Worker, with no config',
    vite.stderr + vite.stdout);
const webpack = run('node', ['webpack.mjs']);
check(webpack.status === 0, 'webpack 5 bundles it with no rules or plugins', webpack.stderr);
cpSync(join(work, 'page.html'), join(work, 'dist-webpack/index.html'));
const rollup = run(join(work, 'node_modules/.bin/rollup'), ['-c', '--silent']);
check(rollup.status === 0, 'rollup bundles it with node-resolve and @web/rollup-plugin-import-meta-assets',
    rollup.stderr);
cpSync(join(work, 'page.html'), join(work, 'dist-rollup/index.html'));
const parcel = run(join(work, 'node_modules/.bin/parcel'), ['build', 'parcel.html', '--dist-dir', 'dist-parcel',
    '--cache-dir', join(work, '.parcel-cache'), '--no-source-maps', '--log-level', 'error', '--public-url', './'],
    { env: { ...process.env, PARCEL_WORKERS: '2' } });
check(parcel.status === 0, 'parcel bundles it with no settings', parcel.stderr + parcel.stdout);

if (!chromium) {
    console.log('skip the bundled pages in a browser: no chromium');
} else {
    // Loads a page until its title says how it went; `fetches`, when given,
    // counts the .wasm requests its server saw.
    const load = async (what, url, fetches = null, expected = 1) => {
        const browser = openBrowser(work);
        try {
            const page = await openPage(browser);
            await page.send('Page.navigate', { url });
            // Until the page has loaded, a slow machine still shows about:blank,
            // whose title is empty.
            let title = 'loading';
            for (let i = 0; i < 100 && (title === 'loading' || title === ''); ++i) {
                await new Promise((r) => setTimeout(r, 100));
                title = await page.evaluate('document.title');
            }
            const fetched = fetches?.();
            check(title.startsWith('ok') && (!fetches || fetched === expected), `${what} in Chromium: ${title}` +
                (fetches ? `; the .wasm fetched ${fetched} time${fetched === 1 ? '' : 's'}` : ''));
        } finally {
            await browser.close();
        }
    };
    // [what, folder served, page, .wasm fetches: one per realm, the vite page's worker being another].
    const pages = [['the esbuild bundle', 'dist-esbuild', '', 1], ['the vite bundle, its page and Worker,', 'dist-vite', '', 2],
        ['the webpack bundle', 'dist-webpack', '', 1], ['the rollup bundle', 'dist-rollup', '', 1],
        ['the parcel bundle', 'dist-parcel', 'parcel.html', 1],
        ['plain ES modules from node_modules, both entries,', '.', 'plain.html', 1],
        ['an AudioWorklet given the bytes alone', '.', 'worklet.html', 1]];
    for (const [what, folder, path, expected] of pages) {
        let fetched = 0;
        const { server, url } = await serve(join(work, folder), (p) => {
            if (p.endsWith('.wasm')) ++fetched;
            return p;
        });
        try {
            await load(what, url + path, () => fetched, expected);
        } finally {
            server.close();
        }
    }
    // vite's dev server, as `vite` runs it, on a free port; it pre-bundles
    // the package unless told not to (the README's one setting for it).
    const port = await new Promise((resolve) => {
        const probe = createServer().listen(0, '127.0.0.1', () => {
            const { port: free } = probe.address();
            probe.close(() => resolve(free));
        });
    });
    const dev = spawn(join(work, 'node_modules/.bin/vite'), ['--config', 'vite.dev.config.js', '--host', '127.0.0.1',
        '--port', String(port), '--strictPort', '--clearScreen', 'false'],
        { cwd: work, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, NO_COLOR: '1', FORCE_COLOR: '0' } });
    // Colours are stripped as well: a CI that forces them splits the address.
    let said = '';
    const hear = (d) => { said += String(d).replace(/\x1b\[[0-9;]*m/g, ''); };
    dev.stdout.on('data', hear);
    dev.stderr.on('data', hear);
    try {
        for (let i = 0; i < 100 && !said.includes(`127.0.0.1:${port}`) && dev.exitCode === null; ++i)
            await new Promise((r) => setTimeout(r, 100));
        if (!said.includes(`127.0.0.1:${port}`)) check(false, 'vite\'s dev server starts', said);
        else await load('the vite page and Worker from vite\'s dev server', `http://127.0.0.1:${port}/`);
    } finally {
        const exited = new Promise((resolve) => dev.once('exit', resolve));
        if (dev.exitCode === null) dev.kill();
        await exited;
    }
}
rmSync(work, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
