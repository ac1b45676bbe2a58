#pragma once
// Candidate rules of the three repair tools: pure functions of the bytes at
// the caret, shared by the tool windows, the CLI and the recovery engine.

#include <array>
#include <optional>

#include "base/EditBuffer.h"

namespace skarvel {

enum class ToolKind { Sjis, Euc, General };

inline constexpr int kMaxCandidates = 14;

struct CandidateSet {
    std::array<ByteString, kMaxCandidates> cand;  // cand[k-1] is candidate k; unused ones empty
    int count = 0;                                // fields this tool has: 3, 2 or 14
    Offset highlight = 0;                         // bytes the view highlights from the caret
};

int CandidateCount(ToolKind kind);
// First candidate field id is 1022; candidate k is field 1021 + k.
inline constexpr int kFirstCandidateField = 1022;

// b0 = T[s], b1 = T[s+1] (both exist), b2 = T[s+2] when it exists.
CandidateSet SjisCandidates(unsigned char b0, unsigned char b1);
CandidateSet EucCandidates(unsigned char b0, unsigned char b1, std::optional<unsigned char> b2);
CandidateSet GeneralCandidates(unsigned char b0, unsigned char b1, std::optional<unsigned char> b2);
// Dispatch on the tool; requires s + 1 < text.size().
CandidateSet ComputeCandidates(ToolKind kind, const ByteString& text, Offset s);

}  // namespace skarvel
