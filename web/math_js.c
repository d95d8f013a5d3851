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

EM_JS(double, JS_log2, (double x), { return Math.log2(x); })
EM_JS(double, JS_log10, (double x), { return Math.log10(x); })
/* JS_MATH's own, behind pow. */
double JS_pow(double x, double y);

double log2(double x) { return JS_log2(x); }
double log10(double x) { return JS_log10(x); }
/* The compiler turns pow(2, x) into exp2(x). */
double exp2(double x) { return JS_pow(2.0, x); }
