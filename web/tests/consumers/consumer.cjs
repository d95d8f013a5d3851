// SPDX-License-Identifier: MIT
// CommonJS, as people write it: require the factories, await them.
const createTunepitch = require('tunepitch');
const createTuner = require('tunepitch/tuner');

import('./check.js').then(({ check }) => check(createTunepitch, createTuner)).then((t) => {
    console.log(t);
    process.exitCode = t.startsWith('ok') ? 0 : 1;
});
