// SPDX-License-Identifier: MIT
// require('tunepitch/instruments'): the factory of instruments.d.ts (TypeScript 5.3 and up).
import type { InstrumentTuner, InstrumentTunerOptions } from './instruments.js' with { 'resolution-mode': 'import' };
declare function createTuner(options: InstrumentTunerOptions): Promise<InstrumentTuner>;
export = createTuner;
