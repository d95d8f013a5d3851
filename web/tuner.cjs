// SPDX-License-Identifier: MIT
// require('tunepitch/tuner'), for CommonJS:
//   const createTuner = require('tunepitch/tuner');
//   const tuner = await createTuner({ sampleRate: 48000 });
'use strict';
module.exports = function createTuner(options) {
    return import('./tuner-node.js').then((m) => m.default(options));
};
