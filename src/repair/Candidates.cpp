#include "repair/Candidates.h"

#include <initializer_list>

namespace skarvel {

namespace {

// 0 stands for an absent value: a candidate ends before its first one.
ByteString Cut(std::initializer_list<int> values) {
    ByteString s;
    for (int v : values) {
        if (v == 0) break;
        s.push_back(static_cast<char>(v));
    }
    return s;
}

int Set(unsigned char b) { return b | 0x80; }
int Cleared(unsigned char b) { return b & 0x7F; }
// The cleared value, or absent when it is below the bound.
int ClearedFrom(unsigned char b, int bound) { return Cleared(b) >= bound ? Cleared(b) : 0; }

bool In(unsigned char b, int lo, int hi) { return b >= lo && b <= hi; }

Offset Len(const ByteString& s) { return static_cast<Offset>(s.size()); }

}  // namespace

int CandidateCount(ToolKind kind) {
    switch (kind) {
        case ToolKind::Sjis:
            return 3;
        case ToolKind::Euc:
            return 2;
        case ToolKind::General:
            return 14;
    }
    return 0;
}

CandidateSet SjisCandidates(unsigned char b0, unsigned char b1) {
    CandidateSet r;
    r.count = CandidateCount(ToolKind::Sjis);
    const int c0 = ClearedFrom(b0, 0x20);
    const int c1 = ClearedFrom(b1, 0x20);
    const int h0 = Set(b0);
    const int h1 = Set(b1);
    auto& c = r.cand;
    // Only a lead byte that lost its high bit is read as a lead byte.
    if (In(b0, 0x20, 0x5F) || In(b0, 0xA0, 0xDF)) {
        c[0] = Cut({c0});
        c[1] = Cut({h0});
    } else if (In(b0, 0x60, 0x6F)) {
        c[0] = Cut({c0});
        c[1] = Cut({h0, c1});
        c[2] = Cut({h0, h1});
    } else if (In(b0, 0x70, 0x7E) || In(b0, 0xE0, 0xFE)) {
        c[0] = Cut({c0});
    } else if (In(b0, 0x01, 0x1F)) {
        c[0] = Cut({h0, c1});
        c[1] = Cut({h0, h1});
    }
    r.highlight = c[1].empty() ? Len(c[0]) : Len(c[1]);
    return r;
}

CandidateSet EucCandidates(unsigned char b0, unsigned char b1, std::optional<unsigned char> b2) {
    CandidateSet r;
    r.count = CandidateCount(ToolKind::Euc);
    const int low0 = Cleared(b0);
    const int h1 = Set(b1);
    const int h2 = b2 ? Set(*b2) : 0;
    auto& c = r.cand;
    if (In(static_cast<unsigned char>(low0), 0x21, 0x7E)) {
        c[0] = Cut({low0});
        c[1] = Cut({Set(b0), h1});
    } else if (b0 == 0x0E) {  // single shift 2 that lost its high bit
        c[0] = Cut({0x8E, h1});
    } else if (b0 == 0x0F) {  // single shift 3 that lost its high bit
        c[0] = Cut({0x8F, h1, h2});
    }
    // The shifted sequences are offered but not highlighted.
    r.highlight = Len(c[1]);
    return r;
}

CandidateSet GeneralCandidates(unsigned char b0, unsigned char b1,
                               std::optional<unsigned char> b2) {
    CandidateSet r;
    r.count = CandidateCount(ToolKind::General);
    // The first byte may clear to a space; later bytes may not.
    const std::array<int, 3> cleared = {ClearedFrom(b0, 0x20), ClearedFrom(b1, 0x21),
                                        b2 ? ClearedFrom(*b2, 0x21) : 0};
    const std::array<int, 3> set = {Set(b0), Set(b1), b2 ? Set(*b2) : 0};
    // Lengths 1 to 3, and within a length every cleared/set combination in
    // counting order with the first byte as the highest digit.
    int k = 0;
    for (int len = 1; len <= 3; ++len) {
        for (int combo = 0; combo < (1 << len); ++combo) {
            ByteString& s = r.cand[k++];
            for (int j = 0; j < len; ++j) {
                const bool bHigh = (combo >> (len - 1 - j)) & 1;
                const int v = bHigh ? set[j] : cleared[j];
                if (v == 0) break;
                s.push_back(static_cast<char>(v));
            }
        }
    }
    r.highlight = Len(r.cand[6]);
    return r;
}

CandidateSet ComputeCandidates(ToolKind kind, const ByteString& text, Offset s) {
    const auto at = [&](Offset i) {
        return static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    };
    const std::optional<unsigned char> b2 = s + 2 < static_cast<Offset>(text.size())
                                                ? std::optional<unsigned char>(at(s + 2))
                                                : std::nullopt;
    switch (kind) {
        case ToolKind::Sjis:
            return SjisCandidates(at(s), at(s + 1));
        case ToolKind::Euc:
            return EucCandidates(at(s), at(s + 1), b2);
        case ToolKind::General:
            return GeneralCandidates(at(s), at(s + 1), b2);
    }
    return {};
}

}  // namespace skarvel
