// Finding typed text in bytes, without a dialog: the characters decide, not
// the bytes that happen to match.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "framework/text/TextSearch.h"

namespace skarvel {
namespace {

// One search: bytes shown in a codec, the text as typed, the flags and the offset expected, with
// -1 for no match.
struct SearchCase {
    const char* what;
    DisplayCodec codec;
    ByteString text;
    QString typed;
    FindFlags flags;
    Offset expect;
};

// The typed text is encoded through the codec and turned into a needle by SearchableNeedle, so
// each case's typed text must be encodable in its codec, because the result is dereferenced
// without a check.
Offset Find(const SearchCase& c) {
    ByteDocument doc;
    doc.setBytes(c.text);
    const ByteString needle = SearchableNeedle(c.codec, *EncodeText(c.codec, c.typed));
    LineCells cells;
    // A backward search starts at the document's end: in "ab ab" (length 5) it finds the later
    // "ab", at 3.
    const Offset from = c.flags.testFlag(FindFlag::Backward) ? doc.length() : 0;
    return SearchText(doc, c.codec, needle, c.typed, from, c.flags, cells);
}

TEST(TextSearch, MatchesWholeCharactersOnly) {
    const QString kanji = QString::fromUtf8("漢");
    const SearchCase cases[] = {
        // 0x40 is '@' and also the trail byte of ァ (83 40) in Shift_JIS.
        {"trail byte is no '@'", DisplayCodec::ShiftJis, "\x83\x40", "@", {}, -1},
        {"'@' after the kanji", DisplayCodec::ShiftJis, "\x83\x40@", "@", {}, 2},
        {"kanji inside a JIS run", DisplayCodec::Iso2022Jp, "a\x1B$B4A;z\x1B(B", kanji, {}, 4},
        {"same bytes in ASCII are letters", DisplayCodec::Iso2022Jp, "4A", kanji, {}, -1},
        {"EUC second byte pair", DisplayCodec::EucJp, "\xA4\xB4\xC1\xBB", kanji, {}, -1},
        {"case ignored", DisplayCodec::Latin1, "say HELLO", "hello", {}, 4},
        {"case kept", DisplayCodec::Latin1, "say HELLO", "hello", FindFlag::MatchCase, -1},
        {"whole word", DisplayCodec::Latin1, "cats cat", "cat", FindFlag::WholeWord, 5},
        {"backward", DisplayCodec::Latin1, "ab ab", "ab", FindFlag::Backward, 3},
    };
    // c.what names the failing case in the report.
    for (const SearchCase& c : cases) EXPECT_EQ(Find(c), c.expect) << c.what;
}

TEST(TextSearch, ReplacementInsideAJisRunKeepsTheRestReadable) {
    // 漢字 in one run; 漢 becomes "x", and 字 must still read as 字.
    const ByteString text = "\x1B$B4A;z\x1B(B";
    const ByteString with = *EncodeText(DisplayCodec::Iso2022Jp, "x");
    ByteString result = text;
    // Bytes 0-2 are ESC $ B, 3-4 are 漢, 5-6 are 字 and 7-9 are ESC ( B. Only 3-4 are replaced, by
    // what FitShiftState makes of "x" for that range.
    result.replace(3, 2, FitShiftState(text, with, 3, 5));
    EXPECT_EQ(DecodeText(DisplayCodec::Iso2022Jp, result), QString::fromUtf8("x字"));
}

TEST(TextSearch, TypedTextOfASelection) {
    const ByteString jis = "\x1B$B4A;z\x1B(B";
    // Bytes 5-7 are read in the two-byte mode set at 0, so they give 字 and not ";z".
    EXPECT_EQ(TypedText(jis, DisplayCodec::Iso2022Jp, 5, 7), QString::fromUtf8("字"));
    // A selection over a CR LF gives no typed text.
    EXPECT_FALSE(TypedText("a\r\nb", DisplayCodec::Latin1, 0, 4));
}

}  // namespace
}  // namespace skarvel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
