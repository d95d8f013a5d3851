// SPDX-License-Identifier: MIT
// Both entries, as a page that uses the library and the tuner imports them:
// bundled and minified only to be weighed.
export { default as createTunepitch } from 'tunepitch';
export { default as createTuner } from 'tunepitch/tuner';
