// SPDX-License-Identifier: MIT
// The recipe of the package's README for rollup.
import { nodeResolve } from '@rollup/plugin-node-resolve';
import { importMetaAssets } from '@web/rollup-plugin-import-meta-assets';

export default {
    input: 'app-rollup.js',
    output: { dir: 'dist-rollup', format: 'es', entryFileNames: 'app.js' },
    plugins: [nodeResolve({ browser: true }), importMetaAssets()],
};
