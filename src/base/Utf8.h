#pragma once
// One UTF-8 sequence read strictly: no overlong forms, no surrogates, nothing
// beyond U+10FFFF. The text view and automatic repair read UTF-8 by the same
// rule, so what one shows as a character the other takes as one.

#include <cstddef>

namespace skarvel {

// The length of the well-formed sequence at p (avail bytes from there), its
// code point in ch; 0 when the bytes at p are not one.
inline int DecodeUtf8Sequence(const unsigned char* p, std::size_t avail, char32_t& ch) {
    if (avail == 0) return 0;
    const unsigned char b = p[0];
    if (b < 0x80) {
        ch = b;
        return 1;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF)
        len = 2, c = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3, c = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        len = 4, c = b & 0x07, min = 0x10000;
    else
        return 0;
    if (static_cast<std::size_t>(len) > avail) return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        c = c << 6 | (p[k] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    ch = c;
    return len;
}

}  // namespace skarvel
