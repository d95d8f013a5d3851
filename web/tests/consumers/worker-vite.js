// SPDX-License-Identifier: MIT
// A module Worker that vite bundles beside the page: the library and the
// tuner loaded inside it, the result posted back.
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

check(createTunepitch, createTuner).then((t) => postMessage(t), (e) => postMessage(`FAIL: ${e}`));
