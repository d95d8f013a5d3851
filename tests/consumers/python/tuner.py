# SPDX-License-Identifier: MIT
import ctypes

tunepitch = ctypes.CDLL("libtunepitch.so.1")
tunepitch.convertApproxFreqToPitchString.argtypes = [ctypes.c_double]
tunepitch.convertApproxFreqToPitchString.restype = ctypes.c_char_p
tunepitch.convertPitchStringToMidiNote.argtypes = [ctypes.c_char_p]
tunepitch.convertPitchStringToMidiNote.restype = ctypes.c_int

name = tunepitch.convertApproxFreqToPitchString(441.3)  # bytes, copied out of the library's buffer
print(name.decode(), tunepitch.convertPitchStringToMidiNote(name))
assert (name, tunepitch.convertPitchStringToMidiNote(name)) == (b"A4", 69)
