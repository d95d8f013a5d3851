// SPDX-License-Identifier: MIT
// The library's tables as the tests know them, written out once from the
// documented values rather than taken from the sources, so that a changed
// table in the library fails the tests.
#pragma once

#include <cstddef>

namespace tables {

// The bin bounds of snapping, and the fold threshold (C1) above them.
inline constexpr double binBounds[] = {15.89273, 16.83755, 17.83895, 18.8997, 20.02355, 21.21425, 22.47575,
                                       23.8122,  25.2281,  26.72825, 28.3176, 30.00145, 31.78545};
inline constexpr std::size_t boundCount = sizeof binBounds / sizeof binBounds[0];
inline constexpr double foldThreshold = 32.7032;

// Semitones 0..11 above C as the library names them: sharps only.
inline const char *const noteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace tables
