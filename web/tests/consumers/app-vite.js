// SPDX-License-Identifier: MIT
// Bundled by vite with no setup: the module's .wasm is found and emitted.
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

check(createTunepitch, createTuner).then((t) => { document.title = t; }, (e) => { document.title = `FAIL: ${e}`; });
