// SPDX-License-Identifier: MIT
// Bundled by webpack 5 with no rules or plugins: its asset modules copy the
// .wasm that the glue names with new URL(..., import.meta.url).
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

check(createTunepitch, createTuner).then((t) => { document.title = t; }, (e) => { document.title = `FAIL: ${e}`; });
