// SPDX-License-Identifier: MIT
// One WebAssembly module for every user in a realm: the library object and
// each tuner take it from here, so that a page importing both entries
// fetches and compiles it once.  It is dropped when the last user disposes
// of it; the first caller's options load it.  `file` names it in errors.
export function sharedModule(file, load) {
    let loading = null, users = 0;
    return {
        async acquire(options) {
            ++users;
            loading ??= load(options).catch((e) => {
                loading = null;
                throw explained(e, file);
            });
            try {
                return await loading;
            } catch (e) {
                --users;
                throw e;
            }
        },
        release() {
            if (users > 0 && --users === 0) loading = null;
        },
    };
}

// A failed fetch or compile ("expected magic word" for a page's HTML
// served in its place) says nothing of where the file should have been.
function explained(e, file) {
    const text = String(e?.message ?? e);
    return new Error(`tunepitch: the WebAssembly module ${file} did not load (${text}). ` +
        'If a bundler did not copy it beside the package\'s code, copy it and give its URL with ' +
        'locateFile: () => wasmUrl, or give its bytes as wasmBinary', { cause: e });
}
