// SPDX-License-Identifier: MIT
// require('tunepitch'): the factory of index.d.ts (TypeScript 5.3 and up).
import type { ModuleOptions, Tunepitch } from './index.js' with { 'resolution-mode': 'import' };
declare function createTunepitch(options?: ModuleOptions): Promise<Tunepitch>;
export = createTunepitch;
