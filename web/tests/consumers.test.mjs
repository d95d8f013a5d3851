// SPDX-License-Identifier: MIT
// The packed tarball as projects consume it, each with its tools from the
// npm registry under the lockfile in consumers/ (installed without their
// install scripts): the package's weight (both default entries bundled and
// minified by esbuild, gzipped, the .wasm included, at most 24 KB; and the
// instruments entry's, printed; the READMEs and docs/web.md must show the
// figures, which --write puts there),
// CommonJS in node, strict TypeScript projects at the oldest TypeScript
// the README names (node16 resolution through the entries, import and
// require, and the instruments entry; bundler resolution), pages bundled with no settings by esbuild,
// vite (the page and a module Worker), webpack 5, rollup with node-resolve
// alone and parcel, the vite page again from vite's dev server, plain ES
// modules from node_modules with no import map, and the tuner inside an
// AudioWorklet, each loaded in headless Chromium.  Each realm of each page
// fetches the .wasm or carries it in its code, once.
// Exit 77 when the registry cannot be reached.
//   node consumers.test.mjs build/web/package [--write]
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium, serve, openBrowser, openPage } from './chromium.mjs';

const [packageDir, option] = process.argv.slice(2);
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

// The weight a page ships: both entries bundled and minified, gzipped, and
// the .wasm gzipped beside, or carried in the bundle.
const gzipped = (file) => gzipSync(readFileSync(join(work, file)), { level: 9 }).length;
const kB = (bytes) => `${(bytes / 1000).toFixed(1)} KB`;
const weigh = (conditions, out, entry = 'weight.js') => run(join(work, 'node_modules/.bin/esbuild'), [entry, '--bundle', '--minify',
    '--format=esm', '--platform=browser', ...conditions, `--outfile=${out}`, '--log-level=error']);
const weighed = [weigh(['--conditions=production'], 'weight/fetching.js'), weigh([], 'weight/inline.js')];
check(weighed.every((w) => w.status === 0), 'esbuild bundles both entries for their weight',
    weighed.map((w) => w.stderr).join(''));
const wasmBytes = gzipped('node_modules/tunepitch/tunepitch-wasm.wasm'), fetching = gzipped('weight/fetching.js');
const weight = wasmBytes + fetching, inline = gzipped('weight/inline.js');
const figures = `${kB(weight)} gzipped, its .wasm included (${kB(wasmBytes)}, and ` +
    `${kB(fetching)} of JavaScript minified); ${kB(inline)} for the entry that carries the .wasm in its code`;
check(weight <= 24000, `the package weighs ${figures}`);
// The instruments entry, which the page uses, on its own module: printed
// and shown, held to nothing.
const heavier = weigh(['--conditions=production'], 'weight/instruments.js', 'weight-instruments.js');
check(heavier.status === 0, 'esbuild bundles the instruments entry for its weight', heavier.stderr);
const instrumentsWasm = gzipped('node_modules/tunepitch/tunepitch-instruments-wasm.wasm');
const instrumentsJs = gzipped('weight/instruments.js');
const instrumentsFigures = `${kB(instrumentsWasm + instrumentsJs)} gzipped, its .wasm included ` +
    `(${kB(instrumentsWasm)}, and ${kB(instrumentsJs)} of JavaScript minified)`;
console.log(`     tunepitch/instruments weighs ${instrumentsFigures}`);
// The figures as the docs show them, between the markers of this test.
// zlib's builds differ by a percent or so at the same level (node 20's own
// against Debian's in node 18), so the docs' figures hold within 3 %.
const numbers = (text) => (text ?? '').match(/[0-9]+(?:\.[0-9]+)?/g)?.map(Number) ?? [];
const sameFigures = (shown, measured) => {
    const [a, b] = [numbers(shown), numbers(measured)];
    return shown !== null && shown.replace(/[0-9.]+/g, '#') === measured.replace(/[0-9.]+/g, '#') &&
        a.length === b.length && a.every((x, i) => Math.abs(x - b[i]) <= 0.03 * b[i]);
};
const sourceDir = join(here, '../..');
for (const [doc, what, measured] of [['README.md', 'weight', figures], ['docs/web.md', 'weight', figures],
    ['web/README.md', 'weight', figures], ['docs/web.md', 'instruments weight', instrumentsFigures]]) {
    const path = join(sourceDir, doc), text = readFileSync(path, 'utf8');
    const begin = `<!-- consumers.test.mjs: ${what} -->`, end = `<!-- end of ${what} -->`;
    const at = text.indexOf(begin), stop = text.indexOf(end);
    const shown = at >= 0 && stop > at ? text.slice(at + begin.length, stop) : null;
    if (option === '--write' && shown !== null) writeFileSync(path, text.slice(0, at + begin.length) + measured + text.slice(stop));
    else check(sameFigures(shown, measured), `${doc} shows the ${what} measured`, `it shows ` +
        `${JSON.stringify(shown)}; node web/tests/consumers.test.mjs build/web/package --write rewrites it`);
}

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
check(esbuild.status === 0, 'esbuild bundles it for the browser with no settings', esbuild.stderr);
cpSync(join(work, 'page.html'), join(work, 'dist-esbuild/index.html'));
const vite = run(join(work, 'node_modules/.bin/vite'), ['build', '--outDir', 'dist-vite', '--logLevel', 'error']);
check(vite.status === 0, 'vite bundles it for the browser, and for a module Worker, with no config',
    vite.stderr + vite.stdout);
const webpack = run('node', ['webpack.mjs']);
check(webpack.status === 0, 'webpack 5 bundles it with no rules or plugins', webpack.stderr);
cpSync(join(work, 'page.html'), join(work, 'dist-webpack/index.html'));
const rollup = run(join(work, 'node_modules/.bin/rollup'), ['-c', '--silent']);
check(rollup.status === 0, 'rollup bundles it with node-resolve alone', rollup.stderr);
cpSync(join(work, 'page.html'), join(work, 'dist-rollup/index.html'));
const parcel = run(join(work, 'node_modules/.bin/parcel'), ['build', 'parcel.html', '--dist-dir', 'dist-parcel',
    '--cache-dir', join(work, '.parcel-cache'), '--no-source-maps', '--log-level', 'error', '--public-url', './'],
    { env: { ...process.env, PARCEL_WORKERS: '2' } });
check(parcel.status === 0, 'parcel bundles it with no settings', parcel.stderr + parcel.stdout);

// How many copies of the module a folder's scripts carry: a stretch of its
// base64 from the middle, which no bundler rewrites.
const base64 = readFileSync(join(work, 'node_modules/tunepitch/tunepitch-wasm-inline.js'), 'utf8').match(/'([^']+)'/)[1];
const stretch = base64.slice(base64.length / 2, base64.length / 2 + 200);
const carried = (folder) => readdirSync(join(work, folder), { recursive: true })
    .filter((f) => /\.m?js$/.test(f) && !f.startsWith('node_modules'))
    .reduce((n, f) => n + readFileSync(join(work, folder, f), 'utf8').split(stretch).length - 1, 0);

if (!chromium) {
    console.log('skip the bundled pages in a browser: no chromium');
} else {
    // Loads a page until its title says how it went; `copies`, when given,
    // counts the .wasm requests its server saw and the copies its scripts carry.
    const load = async (what, url, copies = null, realms = 1) => {
        const browser = openBrowser(work);
        try {
            const page = await openPage(browser);
            await page.send('Page.navigate', { url });
            // Until the page has loaded, a slow machine still shows about:blank,
            // whose title is empty.
            let title = 'loading';
            for (let i = 0; i < 300 && (title === 'loading' || title === ''); ++i) {
                await new Promise((r) => setTimeout(r, 100));
                title = await page.evaluate('document.title');
            }
            const [fetched, inCode] = copies?.() ?? [];
            check(title.startsWith('ok') && (!copies || fetched + inCode === realms), `${what} in Chromium: ${title}` +
                (copies ? `; the .wasm fetched ${fetched} time${fetched === 1 ? '' : 's'}, carried ${inCode}` : ''));
        } finally {
            await browser.close();
        }
    };
    // [what, folder served, page, realms (the vite page's worker is another), whether its scripts are a bundle's].
    const pages = [['the esbuild bundle', 'dist-esbuild', '', 1, true],
        ['the vite bundle, its page and Worker,', 'dist-vite', '', 2, true],
        ['the webpack bundle', 'dist-webpack', '', 1, true], ['the rollup bundle', 'dist-rollup', '', 1, true],
        ['the parcel bundle', 'dist-parcel', 'parcel.html', 1, true],
        ['plain ES modules from node_modules, both entries,', '.', 'plain.html', 1, false],
        ['an AudioWorklet given the bytes alone', '.', 'worklet.html', 1, false]];
    for (const [what, folder, path, realms, bundle] of pages) {
        let fetched = 0;
        const { server, url } = await serve(join(work, folder), (p) => {
            if (p.endsWith('.wasm')) ++fetched;
            return p;
        });
        try {
            await load(what, url + path, () => [fetched, bundle ? carried(folder) : 0], realms);
        } finally {
            server.close();
        }
    }
    // vite's dev server, as `vite` runs it with no config, on a free port: it
    // pre-bundles the package away from its .wasm, so it too is given the
    // entry that carries the module.
    const port = await new Promise((resolve) => {
        const probe = createServer().listen(0, '127.0.0.1', () => {
            const { port: free } = probe.address();
            probe.close(() => resolve(free));
        });
    });
    const dev = spawn(join(work, 'node_modules/.bin/vite'), ['--host', '127.0.0.1',
        '--port', String(port), '--strictPort', '--clearScreen', 'false'],
        { cwd: work, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, NO_COLOR: '1', FORCE_COLOR: '0' } });
    // Colours are stripped as well: a CI that forces them splits the address.
    let said = '';
    const hear = (d) => { said += String(d).replace(/\x1b\[[0-9;]*m/g, ''); };
    dev.stdout.on('data', hear);
    dev.stderr.on('data', hear);
    try {
        for (let i = 0; i < 300 && !said.includes(`127.0.0.1:${port}`) && dev.exitCode === null; ++i)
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
