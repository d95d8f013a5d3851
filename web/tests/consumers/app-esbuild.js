// SPDX-License-Identifier: MIT
// Bundled by esbuild, which does not copy the .wasm: the test copies it
// beside the bundle, and the page says where it is.
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

const locateFile = (file) => new URL(file, document.baseURI).href;
check(createTunepitch, createTuner, { locateFile }).then((t) => { document.title = t; },
    (e) => { document.title = `FAIL: ${e}`; });
