// SPDX-License-Identifier: MIT
// require('tunepitch/tuner'): the factory of tuner.d.ts (TypeScript 5.3 and up).
import type { Tuner, TunerOptions } from './tuner.js' with { 'resolution-mode': 'import' };
declare function createTuner(options: TunerOptions): Promise<Tuner>;
export = createTuner;
