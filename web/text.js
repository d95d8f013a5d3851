// SPDX-License-Identifier: MIT
// Text between JavaScript and the module: strings of bytes (code points 0
// to 255) copied into the module's argument buffer, and results copied out.

function byteOf(s, i) {
    const code = s.charCodeAt(i);
    if (code > 255) throw new RangeError(`character ${i} of ${JSON.stringify(s)} is not a byte (code point 0 to 255)`);
    return code;
}

// A text argument writer for module m: a string or null, NUL-terminated.
export function textIn(m) {
    const at = m._tunepitchWebText(), capacity = m._tunepitchWebTextCapacity();
    return (s, i = 0) => {
        if (s === null) return 0;
        if (typeof s !== 'string') throw new TypeError(`argument ${i + 1} is a string or null`);
        const n = Math.min(s.length, capacity - 1);
        for (let k = 0; k < n; ++k) {
            const b = byteOf(s, k);
            m.HEAPU8[at + k] = b;
            if (b === 0) break;
        }
        m.HEAPU8[at + n] = 0;
        return at;
    };
}

// The NUL-terminated text at p, at most `limit` bytes.
export function textOut(m, p, limit) {
    let s = '';
    for (let i = 0; i < limit && m.HEAPU8[p + i] !== 0; ++i) s += String.fromCharCode(m.HEAPU8[p + i]);
    return s;
}
