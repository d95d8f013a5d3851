// The first four bytes of a caller's text, read in constant time.
#pragma once

namespace tunepitch {

// Names are at most three characters, so a reader only needs to know
// whether the text is 0, 1, 2, 3 or "4 or more" characters long.  Reading
// stops at the NUL, so no byte beyond the caller's text is touched, and a
// long text costs no more than a short one.
struct Text {
    char c[4];   // bytes past the end are 0
    int length;  // 0..3, or 4 for four characters or more
};

constexpr Text peekText(const char *s) {
    Text t{{0, 0, 0, 0}, 0};
    if (s == nullptr) return t;
    while (t.length < 4 && s[t.length] != 0) {
        t.c[t.length] = s[t.length];
        ++t.length;
    }
    return t;
}

}  // namespace tunepitch
