// SPDX-License-Identifier: MIT
// The package README's recipe for vite's dev server, whose pre-bundling
// would move the glue away from its .wasm; vite's build needs no config.
export default { optimizeDeps: { exclude: ['tunepitch'] } };
