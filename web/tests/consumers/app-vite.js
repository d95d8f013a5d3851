// SPDX-License-Identifier: MIT
// Bundled by vite with no config, built and served by its dev server: the
// module is fetched or carried once, on the page and in a module Worker.
import createTunepitch from 'tunepitch';
import createTuner from 'tunepitch/tuner';
import { check } from './check.js';

const inWorker = () => new Promise((resolve) => {
    const worker = new Worker(new URL('./worker-vite.js', import.meta.url), { type: 'module' });
    worker.onmessage = ({ data }) => resolve(data);
    worker.onerror = (e) => resolve(`FAIL: the worker failed: ${e.message}`);
});
Promise.all([check(createTunepitch, createTuner), inWorker()]).then(([page, worker]) => {
    document.title = page.startsWith('ok') && worker.startsWith('ok') ? `ok: page ${page.slice(4)}; worker ${worker.slice(4)}`
        : `FAIL: page ${page}; worker ${worker}`;
}, (e) => { document.title = `FAIL: ${e}`; });
