// The model's advice in a repair tool: what taking it does once the
// candidates it was given for are gone.

#include <gtest/gtest.h>

#include "byte_text.h"
#include "tools/ToolFrame.h"

namespace skarvel {
namespace {

using test::Bytes;

struct MarkingFields : ToolFields {
    void SetFieldText(int, const ByteString&) override {}
    void EnableField(int, bool) override {}
    bool IsWindowEnabled() const override { return true; }
    void ParkFocus() override {}
    void MarkField(int k) override { marked = k; }
    int marked = -1;  // -1: never told
};

// A stripped "82 A0" for the Shift-JIS tool and a stripped EUC "konnichiwa"
// for the EUC tool: both tools mark their second field.
// Once the candidates go (the user works in the view, or the text changes
// under the tool), taking the advice must write nothing: it was given for
// bytes that may no longer stand there.
TEST(ToolAdvice, GoesWithTheCandidates) {
    const struct {
        ToolKind kind;
        const char* bytes;
    } rows[] = {{ToolKind::Sjis, "02 20 41 42"}, {ToolKind::Euc, "24 33 24 73 24 4B 24 41 24 4F"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bytes);
        MemoryEditBuffer buf(Bytes(r.bytes), {0, 0});
        MarkingFields fields;
        ToolFrame frame(r.kind, buf, fields);
        frame.Analyse();
        ASSERT_EQ(fields.marked, 2);
        ASSERT_EQ(frame.MarkedField(), 2);

        frame.ClearCandidates();
        EXPECT_EQ(fields.marked, 0);
        EXPECT_FALSE(frame.Preferred());
        buf.SetText(Bytes("41 42 43 44"));
        buf.SetSel(1, 1);
        frame.ApplyPreferred();
        EXPECT_EQ(buf.Text(), Bytes("41 42 43 44"));
        EXPECT_EQ(buf.GetSel(), (Selection{1, 1}));
    }
    // The General tool has no model: no advice, no mark.
    MemoryEditBuffer buf(Bytes("30 21 41"), {0, 0});
    MarkingFields fields;
    ToolFrame frame(ToolKind::General, buf, fields);
    frame.Analyse();
    EXPECT_FALSE(frame.Preferred());
    EXPECT_EQ(fields.marked, 0);
    frame.ApplyPreferred();
    EXPECT_EQ(buf.Text(), Bytes("30 21 41"));
}

}  // namespace
}  // namespace skarvel
