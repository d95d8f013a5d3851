// SPDX-License-Identifier: MIT
// npm pack of the package, offline, must hold every file that package.json
// lists (the one list of what a user needs) and nothing else: a listed
// file the build did not make, or a stray one, fails.
//   node pack.mjs build/web/package
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
const { files: listed } = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
const out = execFileSync('npm', ['pack', '--dry-run', '--json', '--offline'], { cwd: dir, encoding: 'utf8' });
const [report] = JSON.parse(out);
const files = report.files.map((f) => f.path).sort();
const expected = [...listed, 'package.json'].sort();
if (JSON.stringify(files) !== JSON.stringify(expected)) {
    console.error(`npm pack would pack ${files.join(', ')}; package.json lists ${expected.join(', ')}`);
    process.exit(1);
}
console.log(`npm pack: ${report.filename}, ${files.length} files, ${report.size} bytes packed`);
