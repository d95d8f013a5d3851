// SPDX-License-Identifier: MIT
// npm pack of the package, offline, must hold what a user needs and
// nothing else.   node pack.mjs build/web/package
import { execFileSync } from 'node:child_process';

const dir = process.argv[2];
const out = execFileSync('npm', ['pack', '--dry-run', '--json', '--offline'], { cwd: dir, encoding: 'utf8' });
const [report] = JSON.parse(out);
const files = report.files.map((f) => f.path).sort();
const expected = ['COPYING-PFFFT', 'LICENSE', 'README.md', 'index.cjs', 'index.d.cts', 'index.d.ts', 'index.js', 'load-browser.js',
    'load-node.js', 'package.json', 'signatures.js', 'text.js', 'tunepitch-wasm.js', 'tunepitch-wasm.wasm', 'tuner.cjs', 'tuner.d.cts',
    'tuner.d.ts', 'tuner.js'];
if (JSON.stringify(files) !== JSON.stringify(expected)) {
    console.error(`npm pack would pack ${files.join(', ')}; expected ${expected.join(', ')}`);
    process.exit(1);
}
console.log(`npm pack: ${report.filename}, ${files.length} files, ${report.size} bytes packed`);
