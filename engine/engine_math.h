/* SPDX-License-Identifier: MIT */
/* Constants of the engine's arithmetic, stated once. */
#ifndef TUNEPITCH_ENGINE_MATH_H
#define TUNEPITCH_ENGINE_MATH_H

#define ENGINE_PI 3.14159265358979323846

#endif /* TUNEPITCH_ENGINE_MATH_H */
