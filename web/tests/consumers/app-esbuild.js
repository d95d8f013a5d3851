// SPDX-License-Identifier: MIT
// Bundled by esbuild with no settings: it copies no .wasm, so the package
// gives it the entry that carries the module in its code.
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

check(createTunepitch, createTuner).then((t) => { document.title = t; }, (e) => { document.title = `FAIL: ${e}`; });
