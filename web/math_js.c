/* SPDX-License-Identifier: MIT */
/* log2, log10 and exp2 from JavaScript's Math, as JS_MATH does for sin,
 * cos and pow (web/CMakeLists.txt): musl's, compiled in with their
 * tables, are among the module's heaviest parts.  Only the engine calls
 * them, for cents and decibels, where Math's last-bit differences do not
 * show; the library's conversions call none of them, and stay bit for bit
 * the native ones (web/tests/package.test.mjs).  Defined here, they
 * replace libm's at the link; instance.js gives the module Math's own
 * functions. */
#include <emscripten.h>
#include <math.h>

/* Through Math.log, which V8 calls from WebAssembly as it calls Math.sin
 * and Math.atan2, with no number boxed on its heap; Math.log2 and
 * Math.log10 it calls as any JavaScript function, boxing the argument and
 * the result (32 bytes a call, and strum mode calls log2 for every string
 * it reads: worklet.test.mjs holds the audio thread's heap growth). */
/* JS_MATH's own, behind log and pow. */
double JS_log(double x);
double JS_pow(double x, double y);

double log2(double x) { return JS_log(x) / 0.69314718055994530942; }
double log10(double x) { return JS_log(x) / 2.30258509299404568402; }
/* The compiler turns pow(2, x) into exp2(x). */
double exp2(double x) { return JS_pow(2.0, x); }
