// SPDX-License-Identifier: MIT
// require('tunepitch'): the same factory, for CommonJS.  The module is an
// ES module, so the factory loads it on its first call:
//   const createTunepitch = require('tunepitch');
//   const tp = await createTunepitch();
'use strict';
module.exports = function createTunepitch(options) {
    return import('./index-node.js').then((m) => m.default(options));
};
