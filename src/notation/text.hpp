// SPDX-License-Identifier: MIT
// A caller's text, of which at most four bytes are ever read.
#pragma once

namespace tunepitch {

// Names are at most three characters, so a reader only needs to know
// whether the text is 0, 1, 2, 3 or "4 or more" characters long.  Reading
// stops at the NUL, so no byte beyond the caller's text is touched, and a
// long text costs no more than a short one.  A null pointer is empty text.
class Text {
public:
    static constexpr int bytesRead = 4;  // one more than the longest name read

    constexpr explicit Text(const char *s) : s_(s), length_(s == nullptr ? 0 : cappedLength(s)) {}

    constexpr int length() const { return length_; }  // 0..3, or bytesRead for four or more

    // Byte i (0..3), or 0 past the end.
    constexpr char operator[](int i) const { return i < length_ ? s_[i] : char{0}; }

private:
    static constexpr int cappedLength(const char *s) {
        int n = 0;
        while (n < bytesRead && s[n] != 0) ++n;
        return n;
    }

    const char *s_;
    int length_;
};

// Only the first byte, for readers that ignore the length.
constexpr char firstByte(const char *s) { return s == nullptr ? char{0} : s[0]; }

}  // namespace tunepitch
