// SPDX-License-Identifier: MIT
// Bundled by parcel 2 with no settings at all.
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

check(createTunepitch, createTuner).then((t) => { document.title = t; }, (e) => { document.title = `FAIL: ${e}`; });
