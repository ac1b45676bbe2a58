// The candidate rules of the three repair tools, on the worked examples.

#include "repair/Candidates.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "../common/WorkedReadings.h"
#include "byte_text.h"

namespace skarvel {
namespace {

using test::Bytes;
using test::Hex;

// Candidates written as hex, "" for an empty one.
void ExpectCandidates(const CandidateSet& got, const std::vector<const char*>& want,
                      Offset wantHighlight) {
    // ASSERT_EQ ends only this helper, not the calling test, so a wrong count skips the per-slot
    // checks below instead of indexing past what was produced.
    ASSERT_EQ(got.count, static_cast<int>(want.size()));
    int k = 1;
    for (const char* w : want) {
        // Both sides go through Hex so a mismatch prints spaced hex bytes; k is 1-based only for
        // the failure message.
        EXPECT_EQ(Hex(got.cand[k - 1]), Hex(Bytes(w))) << "candidate " << k;
        ++k;
    }
    // Every slot past the expected ones, up to kMaxCandidates, must be empty, so leftover bytes in
    // unused slots fail the test.
    for (; k <= kMaxCandidates; ++k) EXPECT_TRUE(got.cand[k - 1].empty()) << "candidate " << k;
    EXPECT_EQ(got.highlight, wantHighlight);
}

// Each row always lists three candidates, and "" still counts as one, so the helper expects count
// 3 even for rows whose candidates are all empty; those rows expect highlight 0.
TEST(SjisCandidates, Examples) {
    const struct {
        const char* at;
        const char *c1, *c2, *c3;
        Offset highlight;
    } cases[] = {
        {"20 41", "20", "A0", "", 1},    {"7F 41", "", "", "", 0},
        {"05 0D", "85", "85 8D", "", 2}, {"6F FF", "6F", "EF 7F", "EF FF", 2},
        {"DF 00", "5F", "DF", "", 1},    {"FE 41", "7E", "", "", 1},
        {"FF 41", "", "", "", 0},        {"00 41", "", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const ByteString b = Bytes(c.at);
        // Bytes turns each two-byte row into exactly two bytes, so b[0] and b[1] exist.
        ExpectCandidates(SjisCandidates(b[0], b[1]), {c.c1, c.c2, c.c3}, c.highlight);
    }
    for (const test::WorkedReading& w : test::kSjisWorked) {
        SCOPED_TRACE(w.bytes);
        const ByteString b = Bytes(w.bytes);
        ExpectCandidates(SjisCandidates(b[0], b[1]), w.cand, w.highlight);
    }
}

TEST(EucCandidates, Examples) {
    const struct {
        const char* at;  // two or three bytes; two means the text ends there
        const char *c1, *c2;
        Offset highlight;
    } cases[] = {
        {"7E 00", "7E", "FE 80", 2}, {"A0 41", "", "", 0},    {"7F 41", "", "", 0},
        {"8F 41 41", "", "", 0},     {"00 41 41", "", "", 0}, {"0D 0A", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const ByteString b = Bytes(c.at);
        // A two-byte row passes nullopt as the third byte, which stands for the text ending after
        // the second byte.
        const std::optional<unsigned char> b2 =
            b.size() > 2 ? std::optional<unsigned char>(b[2]) : std::nullopt;
        ExpectCandidates(EucCandidates(b[0], b[1], b2), {c.c1, c.c2}, c.highlight);
    }
    for (const test::WorkedReading& w : test::kEucWorked) {
        SCOPED_TRACE(w.bytes);
        const ByteString b = Bytes(w.bytes);
        const std::optional<unsigned char> b2 =
            b.size() > 2 ? std::optional<unsigned char>(b[2]) : std::nullopt;
        ExpectCandidates(EucCandidates(b[0], b[1], b2), w.cand, w.highlight);
    }
}

// Each row lists all fourteen slots: two one-byte, four two-byte, then eight three-byte readings,
// matching the slices used in EveryCombinationOnceWhenNothingIsCut.
TEST(GeneralCandidates, WorkedColumns) {
    const struct {
        const char* text;
        std::vector<const char*> fields;
        Offset highlight;
    } cases[] = {
        // A space clears to a first byte but not to a later one.
        {"A0 41 20",
         {"20", "A0", "20 41", "20 C1", "A0 41", "A0 C1", "20 41", "20 41 A0", "20 C1", "20 C1 A0",
          "A0 41", "A0 41 A0", "A0 C1", "A0 C1 A0"},
         2},
        {"7F FF 7F",
         {"7F", "FF", "7F 7F", "7F FF", "FF 7F", "FF FF", "7F 7F 7F", "7F 7F FF", "7F FF 7F",
          "7F FF FF", "FF 7F 7F", "FF 7F FF", "FF FF 7F", "FF FF FF"},
         3},
        {"00 00 00",
         {"", "80", "", "", "80", "80 80", "", "", "", "", "80", "80", "80 80", "80 80 80"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ByteString t = Bytes(c.text);
        // Offset 0 makes the tool read from the first byte of the row's text.
        ExpectCandidates(ComputeCandidates(ToolKind::General, t, 0), c.fields, c.highlight);
    }
    for (const test::WorkedReading& w : test::kGeneralWorked) {
        SCOPED_TRACE(w.bytes);
        ExpectCandidates(ComputeCandidates(ToolKind::General, Bytes(w.bytes), 0), w.cand,
                         w.highlight);
    }
}

TEST(GeneralCandidates, HighBitsAlreadySetGiveTheSameReadings) {
    // The inputs differ only by 0x80 on each byte, and the whole candidate arrays must be equal.
    EXPECT_EQ(GeneralCandidates(0xB0, 0xA1, 0xC1).cand, GeneralCandidates(0x30, 0x21, 0x41).cand);
}

TEST(GeneralCandidates, EveryCombinationOnceWhenNothingIsCut) {
    const CandidateSet got = GeneralCandidates(0x30, 0x21, 0x41);
    // Slots 3 to 6 and 7 to 14 go into sets; sizes of 4 and 8 mean no reading repeats within its
    // length.
    std::set<ByteString> two(got.cand.begin() + 2, got.cand.begin() + 6);
    std::set<ByteString> three(got.cand.begin() + 6, got.cand.begin() + 14);
    EXPECT_EQ(two.size(), 4u);
    EXPECT_EQ(three.size(), 8u);
}

TEST(ComputeCandidates, ReadsAtTheOffsetAndSeesTheEnd) {
    const ByteString t = Bytes("41 0F 30 21");
    // At offset 1 the third byte exists; at offset 2 it does not.
    EXPECT_EQ(Hex(ComputeCandidates(ToolKind::Euc, t, 1).cand[0]), "8F B0 A1");
    // At offset 2 only 30 21 remain in the four-byte text, so the last General slot holds a
    // two-byte reading.
    EXPECT_EQ(Hex(ComputeCandidates(ToolKind::General, t, 2).cand[13]), "B0 A1");
    // At offset 1 the SJIS tool reads the pair 0F 30.
    EXPECT_EQ(Hex(ComputeCandidates(ToolKind::Sjis, t, 1).cand[1]), "8F B0");
}

}  // namespace
}  // namespace skarvel
