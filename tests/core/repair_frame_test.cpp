// The frame around the one-shot repairs: which bytes a command works on, what
// it writes back, where it leaves the selection, and when it marks the document.

#include <gtest/gtest.h>

#include "byte_text.h"
#include "repair/Transforms.h"
#include "view/RepairFrame.h"

namespace skarvel {
namespace {

using test::Hex;
using test::ReportsSelection;

// One parameterised row: the starting bytes and selection, the repair to run, how its result goes
// back, whether a selection is kept, and the bytes and selection expected afterwards.
struct FrameCase {
    const char* name;
    ByteString text;
    Selection sel;
    ByteTransform transform;
    // SameLength rows keep the selection as given when held and collapse it to its start when not;
    // an empty selection (a caret) runs the repair on the whole text, as WholeTextCaretStays turns
    // all of "Hello" into "Uryyb" with the caret still at 3.
    RepairWriteBack kind;
    // Only matters for a real selection; caret rows come out the same with true or false, as
    // ResizedWholeTextGrows with false still keeps its caret at 1.
    bool bHold;
    ByteString wantText;
    // For Resized a held selection covers the replacement: "=41=42" at {1,7} becomes "AB", so
    // {1,3}; "$B" at {2,4} gains one byte, so {2,5}. Unheld, the caret goes to the start, or to 0
    // when that start is not below the new length, as "ab=41" emptied from 1 leaves "a" and {0,0}.
    Selection wantSel;
};

// Lets googletest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// Doubles its input, so a Resized run on "xy" grows the whole text to "xyxy".
ByteString Twice(const ByteString& w) { return w + w; }

class FrameRules : public testing::TestWithParam<FrameCase> {};

// Every row must finish Done and mark the document, even NothingChangesStillMarks where the bytes
// come out unchanged.
TEST_P(FrameRules, WritesBackLeavesSelectionAndMarks) {
    const FrameCase& c = GetParam();
    MemoryEditBuffer buf(c.text, c.sel);
    SimpleModifiedFlag doc;
    EXPECT_EQ(RunRepairCommand(buf, doc, c.transform, c.kind, c.bHold), RepairOutcome::Done);
    // Compared as hex so that high bytes and embedded zeros, as in ZeroByteKept, show readably
    // when the check fails.
    EXPECT_EQ(Hex(buf.Text()), Hex(c.wantText));
    EXPECT_EQ(buf.GetSel().start, c.wantSel.start);
    EXPECT_EQ(buf.GetSel().end, c.wantSel.end);
    EXPECT_TRUE(doc.m_bModified);
}

using K = RepairWriteBack;
// Caret rows under Resized keep the caret only while it is below the new length: "=41=42xyz"
// becomes five bytes, so caret 2 stays; "abc" stays three bytes, so caret 3 is not below 3 and
// goes to 0; caret 6 in a text shrunk to 4 also goes home; the empty text keeps 0.
INSTANTIATE_TEST_SUITE_P(
    Frame, FrameRules,
    testing::Values(
        // SameLength
        FrameCase{
            "WholeTextCaretStays", "Hello", {3, 3}, Rot13, K::SameLength, true, "Uryyb", {3, 3}},
        FrameCase{"SelectionHeld", "Hello", {1, 4}, Rot13, K::SameLength, true, "Hryyo", {1, 4}},
        FrameCase{
            "SelectionNotHeld", "Hello", {1, 4}, Rot13, K::SameLength, false, "Hryyo", {1, 1}},
        FrameCase{"SelectionToEnd",
                  "abc",
                  {0, 3},
                  ToggleHighBit,
                  K::SameLength,
                  true,
                  "\xE1\xE2\xE3",
                  {0, 3}},
        FrameCase{
            "NothingChangesStillMarks", "123", {0, 0}, Rot13, K::SameLength, true, "123", {0, 0}},
        FrameCase{"ZeroByteKept",
                  "a\x80z",
                  {1, 2},
                  ClearHighBit,
                  K::SameLength,
                  true,
                  ByteString("a\0z", 3),
                  {1, 2}},
        // Resized
        FrameCase{"ResizedHeldSelectsReplacement",
                  "x=41=42y",
                  {1, 7},
                  HexToChar,
                  K::Resized,
                  true,
                  "xABy",
                  {1, 3}},
        FrameCase{"ResizedHeldGrown",
                  "ab$Bcd",
                  {2, 4},
                  RepairJis,
                  K::Resized,
                  true,
                  "ab\x1B$Bcd",
                  {2, 5}},
        FrameCase{"ResizedNotHeldCaretAtStart",
                  "x=41=42y",
                  {1, 7},
                  HexToChar,
                  K::Resized,
                  false,
                  "xABy",
                  {1, 1}},
        FrameCase{"ResizedCaretBelowNewLength",
                  "=41=42xyz",
                  {2, 2},
                  HexToChar,
                  K::Resized,
                  true,
                  "ABxyz",
                  {2, 2}},
        FrameCase{"ResizedCaretAtEndUnchangedGoesHome",
                  "abc",
                  {3, 3},
                  HexToChar,
                  K::Resized,
                  true,
                  "abc",
                  {0, 0}},
        FrameCase{"ResizedShrunkBelowCaretGoesHome",
                  "ab=41=42",
                  {6, 6},
                  HexToChar,
                  K::Resized,
                  true,
                  "abAB",
                  {0, 0}},
        FrameCase{"ResizedSelectionAtEndShrinks",
                  "ab=41",
                  {2, 5},
                  HexToChar,
                  K::Resized,
                  false,
                  "abA",
                  {2, 2}},
        FrameCase{"ResizedSelectionShrinksToStart",
                  "ab=41",
                  {1, 5},
                  [](const ByteString&) { return ByteString(); },
                  K::Resized,
                  false,
                  "a",
                  {0, 0}},
        FrameCase{"ResizedWholeTextGrows", "xy", {1, 1}, Twice, K::Resized, false, "xyxy", {1, 1}},
        FrameCase{"EmptyText", "", {0, 0}, HexToChar, K::Resized, true, "", {0, 0}},
        FrameCase{"HexZeroKept",
                  "a=00b",
                  {0, 0},
                  HexToChar,
                  K::Resized,
                  true,
                  ByteString("a\0b", 3),
                  {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each selection is invalid for the six-byte text: an end past it, a start after the end, a
// negative start. The run must return RefusedSelection before touching text or selection, and must
// leave the modified flag as it stood, checked from both starting values.
TEST(FrameRefusal, SelectionOutsideTextChangesNothing) {
    for (const Selection sel : {Selection{2, 9}, Selection{4, 2}, Selection{-1, 2}}) {
        for (bool bWasModified : {false, true}) {
            SCOPED_TRACE(testing::Message() << sel.start << "," << sel.end);
            ReportsSelection buf("abcdef", sel);
            SimpleModifiedFlag doc;
            doc.m_bModified = bWasModified;
            EXPECT_EQ(RunRepairCommand(buf, doc, Rot13, K::SameLength, true),
                      RepairOutcome::RefusedSelection);
            EXPECT_EQ(buf.Text(), "abcdef");
            // ReportsSelection counts SetSel calls, so zero shows the refusal did not even rewrite
            // the same selection.
            EXPECT_EQ(buf.setSelCalls, 0);
            EXPECT_EQ(doc.m_bModified, bWasModified);
        }
    }
}

// The buffer's third argument caps the text length, and the cap applies to the whole text after
// the write: four selected bytes gain one ESC, making the text 9, so a cap of 8 refuses and 9
// passes; a result exactly at the cap is accepted.
TEST(FrameLimit, ResultPastLimitChangesNothing) {
    const struct {
        const char* name;
        Selection sel;
        Offset limit;
        RepairOutcome want;
    } cases[] = {
        // "$B" and "(B" in the text each gain an ESC: 8 bytes become 10.
        {"WholeTextPast", {0, 0}, 9, RepairOutcome::TooLong},
        {"WholeTextExactlyAtLimit", {0, 0}, 10, RepairOutcome::Done},
        {"SelectionPast", {0, 4}, 8, RepairOutcome::TooLong},
        {"SelectionAtLimit", {0, 4}, 9, RepairOutcome::Done},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryEditBuffer buf("$Bxy(Bzz", c.sel, c.limit);
        SimpleModifiedFlag doc;
        EXPECT_EQ(RunRepairCommand(buf, doc, RepairJis, K::Resized, true), c.want);
        // A refused result leaves bytes, selection and flag exactly as before.
        if (c.want == RepairOutcome::TooLong) {
            EXPECT_EQ(buf.Text(), "$Bxy(Bzz");
            EXPECT_EQ(buf.GetSel(), c.sel);
            EXPECT_FALSE(doc.m_bModified);
        } else {
            // Done rows only check that something was written; the exact bytes are checked by the
            // parameterised rows.
            EXPECT_NE(buf.Text(), "$Bxy(Bzz");
            EXPECT_TRUE(doc.m_bModified);
        }
    }
}

TEST(Insertion, EscapeGoesInFrontOfSelection) {
    // Expected strings are split after \x1B because a hex escape swallows every following hex
    // digit, so "\x1Bcd" would not be ESC followed by "cd".
    const struct {
        const char* name;
        ByteString text;
        Selection sel;
        bool bHold;
        ByteString want;
        Selection wantSel;
    } cases[] = {
        {"Caret",
         "abcd",
         {2, 2},
         true,
         "ab\x1B"
         "cd",
         {3, 3}},
        {"CaretAtEnd", "abcd", {4, 4}, false, "abcd\x1B", {5, 5}},
        {"SelectionHeld",
         "abcd",
         {1, 3},
         true,
         "a\x1B"
         "bcd",
         {1, 4}},
        {"SelectionNotHeld",
         "abcd",
         {1, 3},
         false,
         "a\x1B"
         "bcd",
         {2, 2}},
        {"SelectionToEndHeld",
         "abcd",
         {2, 4},
         true,
         "ab\x1B"
         "cd",
         {2, 5}},
        {"EmptyText", "", {0, 0}, true, "\x1B", {1, 1}},
    };
    // ESC goes in at the selection start without replacing anything. A caret moves past it (2 to
    // 3); a held selection grows by one to cover the ESC and the bytes it had, {1,3} to {1,4}; an
    // unheld one becomes a caret right after the ESC, {2,2}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryEditBuffer buf(c.text, c.sel);
        SimpleModifiedFlag doc;
        EXPECT_EQ(InsertEscape(buf, doc, c.bHold), RepairOutcome::Done);
        EXPECT_EQ(Hex(buf.Text()), Hex(c.want));
        EXPECT_EQ(buf.GetSel(), c.wantSel);
        EXPECT_TRUE(doc.m_bModified);
    }
}

// With the text already at its cap of 3, one more byte would exceed it, so InsertByte refuses and
// leaves text, selection and flag as they were.
TEST(Insertion, FullTextRefusesAndKeepsEverything) {
    MemoryEditBuffer buf("abc", {1, 1}, 3);
    SimpleModifiedFlag doc;
    EXPECT_EQ(InsertByte(buf, doc, 0x1B, true), RepairOutcome::TooLong);
    EXPECT_EQ(buf.Text(), "abc");
    EXPECT_EQ(buf.GetSel(), (Selection{1, 1}));
    EXPECT_FALSE(doc.m_bModified);
}

// An end of 7 past the three-byte text is refused just as in the repair commands.
TEST(Insertion, SelectionOutsideTextRefused) {
    ReportsSelection buf("abc", {2, 7});
    SimpleModifiedFlag doc;
    EXPECT_EQ(InsertEscape(buf, doc, true), RepairOutcome::RefusedSelection);
    EXPECT_EQ(buf.Text(), "abc");
    EXPECT_FALSE(doc.m_bModified);
}

// The byte is taken as data, so zero is written like any other.
TEST(Insertion, AnyByteIncludingZero) {
    MemoryEditBuffer buf("ab", {1, 1});
    SimpleModifiedFlag doc;
    EXPECT_EQ(InsertByte(buf, doc, 0x00, true), RepairOutcome::Done);
    // The expected string needs its explicit length 3, or it would stop at the zero byte.
    EXPECT_EQ(buf.Text(), ByteString("a\0b", 3));
}

}  // namespace
}  // namespace skarvel
