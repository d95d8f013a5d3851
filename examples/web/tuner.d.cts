// SPDX-License-Identifier: MIT
// require('tunepitch/tuner'): the factory of tuner.d.ts.
import type { Tuner, TunerOptions } from './tuner.js';
declare function createTuner(options: TunerOptions): Promise<Tuner>;
export = createTuner;
