// The damage counts and the exact bytes of the report built from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "byte_text.h"
#include "repair/Analysis.h"

namespace skarvel {
namespace {

// The report is built from these pieces in order: a heading, the count, then findings. Each piece
// ends in CRLF, and most end with a " \r\n" spacer line.
const char kHead[] = "Analysis report on document:\r\n \r\n";
const char kSelHead[] = "Analysis report on selection:\r\n \r\n";
const char kStripped[] = "High bit may have been stripped.\r\n \r\n";
const char kHighBit[] = "High bit found.\r\n";
const char kJis[] = "Damaged JIS found.\r\nCan be repaired using Repair - JIS\r\n \r\n";
const char kEsc[] = "Escape character found.\r\n \r\n";
const char kHex[] =
    "Some characters have been converted to hex.\r\n"
    "Can be repaired using Repair - Hex to char\r\n \r\n";

// The count is printed in decimal with no cap, as the 70000-byte test below shows.
std::string Count(Offset m) { return "number of characters: " + std::to_string(m) + "\r\n \r\n"; }

// The cases pin the hex-escape rule. "=4F" counts but "=4f", "=4g", "=G1" and "=:1" do not. In
// "==41" the second "=" starts the escape. "$@" and "$B" count apart from each other, and every
// ESC byte counts once.
TEST(DamageCounts, Patterns) {
    const struct {
        ByteString w;
        DamageCounts want;
    } cases[] = {
        {"=", {}},
        {"ab=4", {}},
        {"=4g", {}},
        {"=4f", {}},
        {"=G1", {}},
        {"=:1", {}},
        {"x=4F", {.nHexEscape = 1}},
        {"==41", {.nHexEscape = 1}},
        {"=41=42", {.nHexEscape = 2}},
        {"=\xB0"
         "0",
         {.nHighBit = 1}},
        {"$@$B$", {.nDollarAt = 1, .nDollarB = 1}},
        {"$", {}},
        {"\x1B$B\x1B(B", {.nEscape = 2, .nDollarB = 1}},
        {"\x80\xFF\x7F", {.nHighBit = 2}},
    };
    for (const auto& c : cases) {
        const DamageCounts got = CountDamage(c.w);
        EXPECT_EQ(got.nHighBit, c.want.nHighBit) << c.w;
        EXPECT_EQ(got.nEscape, c.want.nEscape) << c.w;
        EXPECT_EQ(got.nDollarAt, c.want.nDollarAt) << c.w;
        EXPECT_EQ(got.nDollarB, c.want.nDollarB) << c.w;
        EXPECT_EQ(got.nHexEscape, c.want.nHexEscape) << c.w;
    }
}

// Fed in pieces cut anywhere (through "=4F" and "$B", one byte at a time
// too), the counts are those of the whole text.
TEST(DamageCounts, PiecesCountAsTheWholeText) {
    // A fixed seed makes every failing text reproducible.
    std::mt19937 rng(9);
    for (int round = 0; round < 300; ++round) {
        ByteString w(rng() % 40, ' ');
        // Texts of 0 to 39 bytes, drawn from characters that form every counted pattern.
        for (char& b : w) b = "=4F$@B\x1b\x80x"[rng() % 9];
        const DamageCounts whole = CountDamage(w);
        DamageCounter counter;
        for (std::size_t at = 0; at < w.size();) {
            // Pieces of 0 to 3 bytes, empty feeds included, so patterns are cut at every possible
            // point.
            const std::size_t n = std::min<std::size_t>(rng() % 4, w.size() - at);
            counter.Feed(reinterpret_cast<const unsigned char*>(w.data()) + at, n);
            at += n;
        }
        const DamageCounts got = counter.Finish();
        EXPECT_EQ(got.nHighBit, whole.nHighBit) << w;
        EXPECT_EQ(got.nEscape, whole.nEscape) << w;
        EXPECT_EQ(got.nDollarAt, whole.nDollarAt) << w;
        EXPECT_EQ(got.nDollarB, whole.nDollarB) << w;
        EXPECT_EQ(got.nHexEscape, whole.nHexEscape) << w;
    }
}

TEST(AnalysisReport, ExactBytes) {
    // This text holds "$B" and "=3D". With "xx" before it and "yy" after it, the selection {2,22}
    // covers exactly these 20 bytes.
    const std::string twenty = "ab $B cd =3D efghijk";
    ASSERT_EQ(twenty.size(), 20u);
    const struct {
        const char* name;
        ByteString text;
        Selection sel;
        std::string want;
    } cases[] = {
        {"Hello", "Hello", {2, 2}, kHead + Count(5) + kStripped},
        {"SelectionJisAndHex",
         "xx" + twenty + "yy",
         {2, 22},
         kSelHead + Count(20) + kStripped + kJis + kHex},
        {"HighBitThenEscape", "\xA4\xA2\x1B$B", {0, 0}, kHead + Count(5) + kHighBit + kEsc},
        {"HighBitThenHex", "\xA4 =41", {0, 0}, kHead + Count(5) + kHighBit + kHex},
        {"EqualsSignOnly", "=", {0, 0}, kHead + Count(1) + kStripped},
        {"EscapeOutranksJis", "$B..\x1B", {0, 0}, kHead + Count(5) + kStripped + kEsc},
        // Only the selection is counted: the ESC outside it does not hide the JIS damage.
        {"EscapeOutsideSelection", "\x1B ab$@cd", {3, 8}, kSelHead + Count(5) + kStripped + kJis},
        {"SelectAll", "abc", {0, 3}, kSelHead + Count(3) + kStripped},
        {"CaretAtEndIsDocument", "abc", {3, 3}, kHead + Count(3) + kStripped},
        {"Empty", "", {0, 0}, ""},
    };
    for (const auto& c : cases) {
        // Building the report must leave the buffer's text and selection exactly as they were.
        MemoryEditBuffer buf(c.text, c.sel);
        EXPECT_EQ(BuildAnalysisReport(buf), c.want) << c.name;
        EXPECT_EQ(buf.Text(), c.text) << c.name;
        EXPECT_EQ(buf.GetSel(), c.sel) << c.name;
    }
}

TEST(AnalysisReport, SelectionOutsideTextGivesEmptyReport) {
    // Past-the-end, reversed and negative selections all give an empty report rather than a
    // partial one.
    for (const Selection sel : {Selection{1, 9}, Selection{3, 1}, Selection{-2, 2}}) {
        test::ReportsSelection buf("abcd", sel);
        EXPECT_EQ(BuildAnalysisReport(buf), "") << sel.start << "," << sel.end;
    }
}

TEST(AnalysisReport, LongTextPrintsFullCount) {
    // 70000 does not fit in 16 bits, and the count still prints in full.
    MemoryEditBuffer buf(ByteString(70000, 'a'));
    EXPECT_EQ(BuildAnalysisReport(buf), kHead + Count(70000) + kStripped);
}

}  // namespace
}  // namespace skarvel
