// SPDX-License-Identifier: MIT
// require('tunepitch/instruments'), for CommonJS:
//   const createTuner = require('tunepitch/instruments');
//   const tuner = await createTuner({ sampleRate: 48000, instrument: 'guitar' });
'use strict';
module.exports = function createTuner(options) {
    return import('./instruments-node.js').then((m) => m.default(options));
};
