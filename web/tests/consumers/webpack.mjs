// SPDX-License-Identifier: MIT
// webpack 5 through its API, with nothing set for the package: only where
// the page's entry is and where the bundle goes.
import webpack from 'webpack';
import { fileURLToPath } from 'node:url';

const config = {
    mode: 'production',
    entry: './app-webpack.js',
    output: { path: fileURLToPath(new URL('dist-webpack', import.meta.url)), filename: 'app.js' },
};
webpack(config, (error, stats) => {
    if (error || stats.hasErrors() || stats.hasWarnings()) {
        console.error(error ?? stats.toString('errors-warnings'));
        process.exitCode = 1;
    }
});
