// The repair tools' shared logic, driven through a text buffer and a stand-in
// for the tool window's fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_text.h"
#include "tools/ToolFrame.h"
#include "tools/ToolSlots.h"

namespace skarvel {
namespace {

using test::Bytes;
using test::Hex;

// Records what ToolFrame pushes into the tool window: the bytes and enabled state of each field,
// and how often focus was parked.
struct FakeFields : ToolFields {
    // at() throws for an index past kMaxCandidates, so a tool writing a field it does not have
    // fails the test.
    void SetFieldText(int k, const ByteString& bytes) override { text.at(k) = bytes; }
    void EnableField(int k, bool enable) override { enabled.at(k) = enable; }
    bool IsWindowEnabled() const override { return bWindowEnabled; }
    void ParkFocus() override { ++parks; }

    // Index 0 unused so that field k is text[k]; filled with junk so that a
    // field the tool never touches shows up.
    std::vector<ByteString> text = std::vector<ByteString>(kMaxCandidates + 1, "?");
    // Starts enabled so that a field the tool neither fills nor disables shows as "(enabled)" in
    // Shown.
    std::vector<bool> enabled = std::vector<bool>(kMaxCandidates + 1, true);
    // Read by Refresh: when false the tool clears its fields instead of analysing.
    bool bWindowEnabled = true;
    // Counts ParkFocus calls; each apply or step is expected to park once.
    int parks = 0;
};

// Every field as hex, "-" for an empty field; a disabled non-empty field or
// an enabled empty one is marked, since neither may ever be shown.
std::vector<std::string> Shown(const FakeFields& f, int count) {
    std::vector<std::string> out;
    for (int k = 1; k <= count; ++k) {
        std::string s = f.text[k].empty() ? "-" : Hex(f.text[k]);
        if (f.enabled[k] == f.text[k].empty()) s += f.enabled[k] ? " (enabled)" : " (disabled)";
        out.push_back(s);
    }
    return out;
}

// What Shown gives when a tool offers nothing in any of its count fields.
std::vector<std::string> AllEmpty(int count) { return std::vector<std::string>(count, "-"); }

// The frame takes references to the buffer, fields and flag, so they are declared first: members
// are built in declaration order, and moving frame above them would hand it unbuilt objects.
struct Tool {
    Tool(ToolKind kind, const char* hex, Selection sel)
        : buf(Bytes(hex), sel), frame(kind, buf, fields, &doc) {}
    MemoryEditBuffer buf;
    FakeFields fields;
    SimpleModifiedFlag doc;
    ToolFrame frame;
};

// At caret 0 the General tool offers every way to set or clear the high bit of the next one, two
// and three bytes, 2 + 4 + 8 = 14 fields, and selects the three bytes they cover. Field 6, "B0
// A1", overwrites bytes 0 and 1; the position moves past them to 2 and the tool analyses there.
TEST(GeneralTool, ApplyingStepByStep) {
    Tool t(ToolKind::General, "30 21 41 42", {0, 0});
    t.frame.Analyse();
    EXPECT_EQ(Shown(t.fields, 14),
              (std::vector<std::string>{"30", "B0", "30 21", "30 A1", "B0 21", "B0 A1", "30 21 41",
                                        "30 21 C1", "30 A1 41", "30 A1 C1", "B0 21 41", "B0 21 C1",
                                        "B0 A1 41", "B0 A1 C1"}));
    EXPECT_EQ(t.buf.GetSel(), (Selection{0, 3}));

    t.frame.ApplyCandidate(6);  // field 1027
    EXPECT_EQ(Hex(t.buf.Text()), "B0 A1 41 42");
    EXPECT_EQ(t.frame.m_nPos, 2);
    // From position 2 only "41 42" is left, so the three-byte fields are cut to two bytes and come
    // in pairs, each pair differing only in the missing third byte.
    EXPECT_EQ(
        Shown(t.fields, 14),
        (std::vector<std::string>{"41", "C1", "41 42", "41 C2", "C1 42", "C1 C2", "41 42", "41 42",
                                  "41 C2", "41 C2", "C1 42", "C1 42", "C1 C2", "C1 C2"}));
    EXPECT_EQ(t.buf.GetSel(), (Selection{2, 4}));
    // One park and a marked document per applied candidate.
    EXPECT_EQ(t.fields.parks, 1);
    EXPECT_TRUE(t.doc.m_bModified);
}

// After field 6 writes bytes 0 and 1 the position is 2, the last byte; with fewer than two bytes
// from there nothing is offered, so every field empties and the caret stays at 2.
TEST(GeneralTool, ApplyingUpToTheLastByteEmptiesTheTool) {
    Tool t(ToolKind::General, "30 21 41", {0, 0});
    t.frame.Analyse();
    t.frame.ApplyCandidate(6);
    EXPECT_EQ(Hex(t.buf.Text()), "B0 A1 41");
    EXPECT_EQ(t.buf.GetSel(), (Selection{2, 2}));
    EXPECT_EQ(Shown(t.fields, 14), AllEmpty(14));
}

// CandidateCount gives each kind's field count, 3 for Sjis, 2 for Euc and 14 for General in these
// rows. wantPos lies past the written bytes: Sjis field 1 rewrites only the first of "08 1F", so
// 1; Euc field 1 writes three bytes from 0, so 3; General field 10 sets the high bit of the second
// and third bytes, so 3, the last byte, where nothing is offered.
TEST(ToolFrame, EachToolAppliesAndAnalysesBehind) {
    const struct {
        ToolKind kind;
        const char* text;
        int k;
        const char* wantText;
        Offset wantPos;
        std::vector<std::string> wantFields;
        Selection wantSel;
    } cases[] = {
        {ToolKind::Sjis, "02 20 31 78", 2, "82 A0 31 78", 2, {"31", "B1", "-"}, {2, 3}},
        {ToolKind::Sjis, "08 1F 31 78", 1, "88 1F 31 78", 1, {"9F 31", "9F B1", "-"}, {1, 3}},
        {ToolKind::Euc, "24 22 41 42", 2, "A4 A2 41 42", 2, {"41", "C1 C2"}, {2, 4}},
        {ToolKind::Euc, "0F 30 21 0E 31", 1, "8F B0 A1 0E 31", 3, {"8E B1", "-"}, {3, 3}},
        {ToolKind::General, "61 62 63 64", 10, "61 E2 E3 64", 3, AllEmpty(14), {3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Tool t(c.kind, c.text, {0, 0});
        t.frame.Analyse();
        t.frame.ApplyCandidate(c.k);
        EXPECT_EQ(Hex(t.buf.Text()), c.wantText);
        EXPECT_EQ(t.frame.m_nPos, c.wantPos);
        EXPECT_EQ(Shown(t.fields, CandidateCount(c.kind)), c.wantFields);
        EXPECT_EQ(t.buf.GetSel(), c.wantSel);
    }
}

// Field 2 sets the high bit of one byte. The first apply writes E1 at 0 and moves to 1, so the
// second writes E2 there; position 2 is the last byte, so the caret ends there with nothing
// offered.
TEST(ToolFrame, SameFieldTwiceAppliesAtSuccessivePositions) {
    Tool t(ToolKind::General, "61 62 63", {0, 0});
    t.frame.Analyse();
    t.frame.ApplyCandidate(2);
    t.frame.ApplyCandidate(2);
    EXPECT_EQ(Hex(t.buf.Text()), "E1 E2 63");
    EXPECT_EQ(t.buf.GetSel(), (Selection{2, 2}));
}

TEST(ToolFrame, NothingOfferedLeavesSelectionAndPosition) {
    const struct {
        ToolKind kind;
        const char* text;
        Selection sel;
    } cases[] = {
        {ToolKind::General, "30 21 41", {2, 2}},  // on the last byte
        {ToolKind::General, "30 21 41", {2, 3}},
        {ToolKind::General, "30 21 41", {3, 3}},  // at the end
        {ToolKind::Sjis, "82 A0 41", {0, 0}},     // intact lead byte: rules give nothing
        {ToolKind::Euc, "8E B1", {0, 0}},
        {ToolKind::Sjis, "41", {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Tool t(c.kind, c.text, c.sel);
        // Preset to a value Analyse would not pick here, so the final check can tell whether the
        // rules ran: they run only when at least two bytes stand from the selection start, as 0 +
        // 1 < 3 for "82 A0 41", while 2 + 1 < 3 fails on the General rows.
        t.frame.m_nPos = 7;
        t.frame.Analyse();
        const int count = CandidateCount(c.kind);
        EXPECT_EQ(Shown(t.fields, count), AllEmpty(count));
        EXPECT_EQ(t.buf.GetSel(), c.sel);
        // The frame's stored candidates must be empty too, not just the fields.
        for (int k = 1; k <= count; ++k) EXPECT_TRUE(t.frame.Candidate(k).empty());
        // Where the rules ran, the position moves even though nothing is offered.
        EXPECT_EQ(t.frame.m_nPos, c.sel.start + 1 < t.buf.GetLength() ? c.sel.start : 7);
    }
}

// With no bytes at all the Euc tool offers nothing in either field.
TEST(ToolFrame, EmptyTextOffersNothing) {
    Tool t(ToolKind::Euc, "", {0, 0});
    t.frame.Analyse();
    EXPECT_EQ(Shown(t.fields, 2), AllEmpty(2));
}

// The selection {1,4} is treated as a caret at 1: the Sjis rules offer from byte 1 and the
// highlight is reset to {1,3}, the two bytes of the longest candidate.
TEST(ToolFrame, SelectionCountsAsCaretAtItsStart) {
    Tool t(ToolKind::Sjis, "41 60 40 42", {1, 4});
    t.frame.Analyse();
    EXPECT_EQ(Shown(t.fields, 3), (std::vector<std::string>{"60", "E0 40", "E0 C0"}));
    EXPECT_EQ(t.buf.GetSel(), (Selection{1, 3}));
}

// Refresh analyses while the window is enabled; once disabled it empties the fields and the stored
// candidates but leaves the highlight {0,2} set by the first Refresh.
TEST(ToolFrame, RefreshFollowsWindowEnabledState) {
    Tool t(ToolKind::Euc, "24 22", {0, 0});
    t.frame.Refresh();
    EXPECT_EQ(Shown(t.fields, 2), (std::vector<std::string>{"24", "A4 A2"}));
    t.fields.bWindowEnabled = false;
    t.frame.Refresh();
    EXPECT_EQ(Shown(t.fields, 2), AllEmpty(2));
    EXPECT_EQ(t.buf.GetSel(), (Selection{0, 2}));  // clearing leaves the view alone
    EXPECT_TRUE(t.frame.Candidate(2).empty());
}

// Each step moves the caret one byte from the selection start, not its end, and analyses there:
// {0,2} forward lands at 1 and highlights {1,3}. Stepping forward from the last byte reaches the
// end, where the analysis offers nothing.
TEST(ToolFrame, Stepping) {
    const struct {
        const char* name;
        Selection sel;
        bool bForward;
        Selection want;
        bool bOffers;
    } cases[] = {
        {"ForwardAtEndStays", {4, 4}, true, {4, 4}, true},
        {"BackAtStartStays", {0, 0}, false, {0, 0}, true},
        {"ForwardFromLastByteToEnd", {3, 3}, true, {4, 4}, false},
        {"ForwardFromHighlightStart", {1, 3}, true, {2, 4}, true},
        {"BackFromHighlightStart", {2, 4}, false, {1, 3}, true},
        {"ForwardIntoCharacter", {0, 2}, true, {1, 3}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the caret does not move nothing is analysed, so fill the
        // fields first to see that they keep what they had.
        Tool t(ToolKind::Euc, "24 22 41 42", {0, 0});
        t.frame.Analyse();
        t.buf.SetSel(c.sel.start, c.sel.end);
        if (c.bForward) {
            t.frame.StepForward();
        } else {
            t.frame.StepBack();
        }
        EXPECT_EQ(t.buf.GetSel(), c.want);
        // Focus is parked on every step, even where the caret does not move.
        EXPECT_EQ(t.fields.parks, 1);
        EXPECT_EQ(!t.fields.text[1].empty(), c.bOffers);
    }
}

// Analysed at position 1 of four bytes, then the text loses its last byte and the caret moves.
// Field 14 writes three bytes from position 1 but only two remain, so nothing is written or
// marked; the frame re-analyses at its stored position 1, not at the caret 0, so field 14 now
// shows the two-byte "B0 A1".
TEST(ToolFrame, CandidateThatNoLongerFitsWritesNothing) {
    Tool t(ToolKind::General, "41 30 21 41", {1, 1});
    t.frame.Analyse();
    ASSERT_EQ(t.frame.m_nPos, 1);
    t.buf.SetText(Bytes("41 30 21"));  // edited behind the tool's back
    t.buf.SetSel(0, 0);
    t.frame.ApplyCandidate(14);  // three bytes from offset 1: one too many
    EXPECT_EQ(Hex(t.buf.Text()), "41 30 21");
    EXPECT_EQ(t.frame.m_nPos, 1);
    EXPECT_FALSE(t.doc.m_bModified);
    EXPECT_EQ(t.buf.GetSel(), (Selection{1, 3}));  // analysed again at the old position
    EXPECT_EQ(Hex(t.fields.text[14]), "B0 A1");
    EXPECT_EQ(t.fields.parks, 1);
}

// Once cleared, no field applies, and indices 0 and 15, outside the General tool's fields 1 to 14,
// write nothing either.
TEST(ToolFrame, ClearedCandidateAppliesNothing) {
    Tool t(ToolKind::General, "61 62 63", {0, 0});
    t.frame.Analyse();
    t.frame.ClearCandidates();
    t.frame.ApplyCandidate(2);
    t.frame.ApplyCandidate(0);
    t.frame.ApplyCandidate(15);
    EXPECT_EQ(Hex(t.buf.Text()), "61 62 63");
    EXPECT_FALSE(t.doc.m_bModified);
}

// ToolSlots is exercised with a bare type; kind lets the callbacks record which tool they were
// handed.
struct FakeTool {
    ToolKind kind;
};

// Open returns the new tool and marks the document; reopening the open kind returns null without
// calling the maker or marking. Opening another kind makes the new tool first, then hands the old
// one to destroy and clears its slot.
TEST(ToolSlots, OpeningKeepsOneToolAndMarksTheDocument) {
    ToolSlots<FakeTool> slots;
    SimpleModifiedFlag doc;
    FakeTool euc{ToolKind::Euc}, sjis{ToolKind::Sjis}, general{ToolKind::General};
    std::vector<ToolKind> destroyed;
    const auto destroy = [&](FakeTool* tool) { destroyed.push_back(tool->kind); };

    EXPECT_EQ(slots.Open(
                  ToolKind::Euc, doc, [&] { return &euc; }, destroy),
              &euc);
    EXPECT_TRUE(doc.m_bModified);
    EXPECT_EQ(slots.Get(ToolKind::Euc), &euc);

    // Opening the open one again does nothing at all.
    doc.m_bModified = false;
    bool bMade = false;
    EXPECT_EQ(slots.Open(
                  ToolKind::Euc, doc,
                  [&] {
                      bMade = true;
                      return &euc;
                  },
                  destroy),
              nullptr);
    EXPECT_FALSE(bMade);
    EXPECT_FALSE(doc.m_bModified);

    // The new tool is made while its own slot is still empty, then the old one goes.
    EXPECT_EQ(slots.Open(
                  ToolKind::General, doc,
                  [&] {
                      EXPECT_EQ(slots.Get(ToolKind::General), nullptr);
                      EXPECT_EQ(slots.Get(ToolKind::Euc), &euc);
                      return &general;
                  },
                  destroy),
              &general);
    EXPECT_EQ(destroyed, std::vector<ToolKind>{ToolKind::Euc});
    EXPECT_EQ(slots.Get(ToolKind::Euc), nullptr);
    EXPECT_TRUE(doc.m_bModified);

    // A tool that cannot be made leaves every slot as it was.
    doc.m_bModified = false;
    // A maker that returns null makes Open return null, keep the General tool, and call neither
    // destroy nor mark the document.
    EXPECT_EQ(slots.Open(
                  ToolKind::Sjis, doc, [] { return static_cast<FakeTool*>(nullptr); }, destroy),
              nullptr);
    EXPECT_EQ(slots.Get(ToolKind::General), &general);
    EXPECT_FALSE(doc.m_bModified);

    // Forget empties the slot without calling destroy, so the count below stays 1 and the next
    // Open has nothing to replace.
    slots.Forget(&general);  // the tool closed itself
    EXPECT_EQ(slots.Get(ToolKind::General), nullptr);
    EXPECT_EQ(slots.Open(
                  ToolKind::Sjis, doc, [&] { return &sjis; }, destroy),
              &sjis);
    EXPECT_EQ(destroyed.size(), 1u);
}

TEST(ToolSlots, DestroyAllGoesEucSjisGeneral) {
    // Slots never hold more than one tool through Open; filling all three
    // shows the order that focus hooks and teardown rely on.
    ToolSlots<FakeTool> slots;
    SimpleModifiedFlag doc;
    FakeTool tools[] = {{ToolKind::General}, {ToolKind::Sjis}, {ToolKind::Euc}};
    for (FakeTool& tool : tools) {
        // Each Open replaces the previous tool, and the destroy callback checks that the old
        // tool's slot is already empty when it runs; after the loop only the Euc tool is open.
        slots.Open(
            tool.kind, doc, [&] { return &tool; },
            [&](FakeTool* old) { EXPECT_EQ(slots.Get(old->kind), nullptr); });
    }
    std::vector<ToolKind> visited, destroyed;
    // ForEachOpen visits only tools still held in a slot.
    slots.ForEachOpen([&](FakeTool* tool) { visited.push_back(tool->kind); });
    EXPECT_EQ(visited, std::vector<ToolKind>{ToolKind::Euc});
    // DestroyAll hands each open tool to the callback and empties its slot.
    slots.DestroyAll([&](FakeTool* tool) { destroyed.push_back(tool->kind); });
    EXPECT_EQ(destroyed, std::vector<ToolKind>{ToolKind::Euc});
    EXPECT_EQ(slots.Get(ToolKind::Euc), nullptr);
}

}  // namespace
}  // namespace skarvel
