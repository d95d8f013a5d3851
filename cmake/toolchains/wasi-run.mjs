// SPDX-License-Identifier: MIT
// Runs a WASI program under node's WASI with the working folder as its
// only file system (the sweep writes its digests there), and exits with
// the program's status.
//   node wasi-run.mjs program.wasm [arguments]
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: {}, preopens: { '.': '.' }, returnOnExit: true });
const module = await WebAssembly.compile(await readFile(program));
// The import object by hand: Debian 12's node 18 has no getImportObject().
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
process.exitCode = wasi.start(instance);
