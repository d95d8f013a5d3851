// SPDX-License-Identifier: MIT
// Writes a module's .wasm as the base64 text of an ES module, which
// load-inline.js decodes (run by web/CMakeLists.txt after each link).
//   node inline.mjs tunepitch-wasm.wasm tunepitch-wasm-inline.js
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';

const [wasm, out] = process.argv.slice(2);
writeFileSync(out, `// Made by web/inline.mjs from ${basename(wasm)}: the module as base64.\n` +
    `export const base64 = '${readFileSync(wasm).toString('base64')}';\n`);
