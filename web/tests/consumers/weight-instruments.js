// SPDX-License-Identifier: MIT
// The instruments entry, as the page imports it: bundled and minified only
// to be weighed.
export { default as createTuner } from 'tunepitch/instruments';
