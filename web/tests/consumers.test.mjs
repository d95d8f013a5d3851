// SPDX-License-Identifier: MIT
// The packed tarball as projects consume it, each with its tools from the
// npm registry under the lockfile in consumers/: CommonJS in node, a strict
// TypeScript project (both entries, import and require), and pages bundled
// by esbuild and by vite, loaded in headless Chromium.  Exit 77 when the
// registry cannot be reached.
//   node consumers.test.mjs build/web/package
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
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
const tools = run('npm', ['ci', '--no-audit', '--no-fund']);
if (tools.status !== 0) {
    console.log(`the npm registry cannot be reached for the consumers' tools: skipped\n${tools.stderr}`);
    rmSync(work, { recursive: true, force: true });
    process.exit(77);
}
const installed = run('npm', ['install', '--no-save', '--no-audit', '--no-fund', '--offline', `./${tarball}`]);
if (installed.status !== 0) throw new Error(installed.stderr);

let failed = 0;
const check = (ok, text, detail = '') => {
    failed += ok ? 0 : 1;
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${text}${ok || !detail ? '' : `\n${detail}`}`);
};

const cjs = run('node', ['consumer.cjs']);
check(cjs.status === 0, `require('tunepitch') in node ${process.version}: ${cjs.stdout.trim()}`, cjs.stderr);
const tsc = run(join(work, 'node_modules/.bin/tsc'), ['-p', 'tsconfig.json']);
check(tsc.status === 0, 'a strict TypeScript project type-checks both entries, by import and by require', tsc.stdout);

const esbuild = run(join(work, 'node_modules/.bin/esbuild'), ['app-esbuild.js', '--bundle', '--format=esm',
    '--platform=browser', '--outfile=dist-esbuild/app.js', '--log-level=error']);
check(esbuild.status === 0, 'esbuild bundles it for the browser', esbuild.stderr);
cpSync(join(work, 'esbuild.html'), join(work, 'dist-esbuild/index.html'));
cpSync(join(work, 'node_modules/tunepitch/tunepitch-wasm.wasm'), join(work, 'dist-esbuild/tunepitch-wasm.wasm'));
const vite = run(join(work, 'node_modules/.bin/vite'), ['build', '--outDir', 'dist-vite', '--logLevel', 'error']);
check(vite.status === 0, 'vite bundles it for the browser with no setup', vite.stderr + vite.stdout);

if (!chromium) {
    console.log('skip the bundled pages in a browser: no chromium');
} else {
    for (const bundler of ['esbuild', 'vite']) {
        const { server, url } = await serve(join(work, `dist-${bundler}`));
        const browser = openBrowser(work);
        try {
            const page = await openPage(browser);
            await page.send('Page.navigate', { url });
            let title = 'loading';
            for (let i = 0; i < 100 && title === 'loading'; ++i) {
                await new Promise((r) => setTimeout(r, 100));
                title = await page.evaluate('document.title');
            }
            check(title.startsWith('ok'), `the ${bundler} bundle in Chromium: ${title}`);
        } finally {
            await browser.close();
            server.close();
        }
    }
}
rmSync(work, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
