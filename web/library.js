// SPDX-License-Identifier: MIT
// tunepitch in JavaScript: every function of the C library under
// their C names, on a WebAssembly module.  Text arguments are strings of
// bytes (code points 0 to 255) or null; char arguments and results are
// one-character strings ('' for the 0 byte); numbers are numbers.  Text
// results are copied out of the module's buffers, so no caller ever holds
// the module's memory.
import { signatures } from './signatures.js';
import { textIn, textOut } from './text.js';

export async function createLibrary(wasm, options = {}) {
    const m = await wasm.acquire(options);
    const text = textIn(m);
    let disposed = false;

    // Every argument is checked: a wrong type is a TypeError, an integer
    // outside int a RangeError, so that nothing is coerced silently.
    const argument = {
        double: (x, i) => {
            if (typeof x !== 'number') throw new TypeError(`argument ${i + 1} is a number`);
            return x;
        },
        int: (x, i) => {
            if (typeof x !== 'number' || !Number.isInteger(x)) throw new TypeError(`argument ${i + 1} is an integer`);
            if (x < -2147483648 || x > 2147483647) throw new RangeError(`argument ${i + 1} is outside a C int`);
            return x;
        },
        // A C char is a signed byte.
        char: (c, i) => {
            if (typeof c !== 'string' || c.length > 1) throw new TypeError(`argument ${i + 1} is a one-character string`);
            const b = c.length === 0 ? 0 : c.charCodeAt(0);
            if (b > 255) throw new RangeError(`argument ${i + 1} is not a byte (code point 0 to 255)`);
            return (b << 24) >> 24;
        },
        text,
    };
    const result = {
        float: (x) => x,
        double: (x) => x,
        int: (x) => x,
        char: (c) => (c & 0xff) === 0 ? '' : String.fromCharCode(c & 0xff),
        text: (p) => textOut(m, p, 5),
    };

    const tunepitch = {};
    for (const [name, [parameters, kind]] of Object.entries(signatures)) {
        const call = m['_' + name];
        tunepitch[name] = (...args) => {
            if (disposed) throw new Error('tunepitch: this object was disposed of');
            if (args.length !== parameters.length)
                throw new TypeError(`${name} takes ${parameters.length} argument${parameters.length === 1 ? '' : 's'}`);
            return result[kind](call(...parameters.map((p, i) => argument[p](args[i], i))));
        };
    }
    // Not enumerable: the enumerable keys are the library's functions.
    Object.defineProperty(tunepitch, 'dispose', {
        value() {
            if (!disposed) wasm.release();
            disposed = true;
        },
    });
    return Object.freeze(tunepitch);
}
