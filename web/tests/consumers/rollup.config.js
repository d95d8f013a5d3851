// SPDX-License-Identifier: MIT
// rollup with node-resolve and nothing set for the package.
import { nodeResolve } from '@rollup/plugin-node-resolve';

export default {
    input: 'app-rollup.js',
    output: { dir: 'dist-rollup', format: 'es', entryFileNames: 'app.js' },
    plugins: [nodeResolve()],
};
