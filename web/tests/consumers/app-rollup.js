// SPDX-License-Identifier: MIT
// Bundled by rollup with node-resolve (browser) and its usual asset plugin,
// which copies the .wasm that the glue names with new URL(..., import.meta.url).
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

check(createTunepitch, createTuner).then((t) => { document.title = t; }, (e) => { document.title = `FAIL: ${e}`; });
