#pragma once
// Byte strings written as hex in tests ("30 21 41"), and printed that way in
// failure messages so that a high or control byte is never invisible.

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "base/EditBuffer.h"

namespace skarvel::test {

inline ByteString Bytes(std::string_view hex) {
    ByteString s;
    int nibbles = 0;
    int value = 0;
    for (char ch : hex) {
        int d = -1;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        if (d < 0) continue;
        value = value * 16 + d;
        if (++nibbles == 2) {
            s.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return s;
}

inline std::string Hex(const ByteString& s) {
    std::string out;
    char buf[4];
    for (unsigned char b : s) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out.empty() ? "(empty)" : out;
}

// MemoryEditBuffer keeps its selection inside the text; this one reports
// whatever selection it is given, as a faulty view might, and counts the
// attempts to move it.
struct ReportsSelection : MemoryEditBuffer {
    ReportsSelection(ByteString text, Selection sel)
        : MemoryEditBuffer(std::move(text)), sel(sel) {}
    Selection GetSel() const override { return sel; }
    void SetSel(Offset, Offset, bool) override { ++setSelCalls; }
    Selection sel;
    int setSelCalls = 0;
};

}  // namespace skarvel::test

namespace skarvel {
inline void PrintTo(const Selection& s, std::ostream* os) {
    *os << "[" << s.start << ", " << s.end << ")";
}
}  // namespace skarvel
