// SPDX-License-Identifier: MIT
// require('tunepitch'): the factory of index.d.ts.
import type { ModuleOptions, Tunepitch } from './index.js';
declare function createTunepitch(options?: ModuleOptions): Promise<Tunepitch>;
export = createTunepitch;
