// Drives the repair frame, insertion, the analysis and a repair tool with
// arbitrary texts, selections and limits, checking what must always hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "repair/Analysis.h"
#include "repair/Transforms.h"
#include "tools/ToolFrame.h"
#include "view/RepairFrame.h"

namespace {

using namespace skarvel;

// Aborts with no message when an invariant fails.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Discards what the tool shows and checks only field numbers and that no candidate text exceeds
// three bytes.
struct NullFields : ToolFields {
    void SetFieldText(int k, const ByteString& bytes) override {
        Check(k >= 1 && bytes.size() <= 3);
    }
    void EnableField(int k, bool) override { Check(k >= 1 && k <= kMaxCandidates); }
    bool IsWindowEnabled() const override { return true; }
    void ParkFocus() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    // Ops 0 to 5 run a repair, 6 inserts an escape, 7 builds the analysis and 8 drives a tool.
    const unsigned op = data[0] % 9;
    const bool bHold = data[1] & 1;
    const ByteString text(reinterpret_cast<const char*>(data + 4), size - 4);
    const Offset n = static_cast<Offset>(text.size());
    // Selections may reach one byte past either end: the frame must refuse those.
    const Offset a = static_cast<Offset>(data[2] % (n + 2));
    const Offset b = static_cast<Offset>(data[3] % (n + 2));
    // Bits 1 and 2 of byte 1 allow 0 to 3 bytes of growth, so growing repairs meet both tight and
    // loose limits.
    const Offset limit = n + (data[1] >> 1) % 4;

    MemoryEditBuffer buf(text, {}, limit);
    buf.SetSel(a, b);
    SimpleModifiedFlag doc;
    const ByteTransform transforms[] = {ClearHighBit, SetHighBit, ToggleHighBit,
                                        Rot13,        HexToChar,  RepairJis};
    if (op < 6) {
        // The first four transforms keep the length. HexToChar and RepairJis may resize, HexToChar
        // never growing and RepairJis never shrinking.
        const RepairWriteBack kind =
            op < 4 ? RepairWriteBack::SameLength : RepairWriteBack::Resized;
        const RepairOutcome r = RunRepairCommand(buf, doc, transforms[op], kind, bHold);
        // The modified flag is set exactly when the repair reports Done, and any other outcome
        // leaves the text as it was.
        Check((r == RepairOutcome::Done) == doc.m_bModified);
        Check(buf.GetLength() <= limit);
        if (r != RepairOutcome::Done) Check(buf.Text() == text);
        if (kind == RepairWriteBack::SameLength) Check(buf.GetLength() == n);
        if (op == 4) Check(buf.GetLength() <= n);
        if (op == 5) Check(buf.GetLength() >= n);
    } else if (op == 6) {
        const RepairOutcome r = InsertEscape(buf, doc, bHold);
        // A done insert adds exactly one byte; any other outcome leaves the length alone.
        Check(buf.GetLength() == (r == RepairOutcome::Done ? n + 1 : n));
    } else if (op == 7) {
        const ByteString report = BuildAnalysisReport(buf);
        Check(report.empty() == (n == 0));
        Check(buf.Text() == text);
    } else {
        NullFields fields;
        ToolFrame tool(static_cast<ToolKind>(data[1] % 3), buf, fields, &doc);
        // Up to the first eight text bytes drive the tool: byte % 3 picks step forward, step back
        // or apply, and none of them may change the length.
        for (std::size_t i = 0; i < 8 && i < text.size(); ++i) {
            const unsigned step = static_cast<unsigned char>(text[i]);
            if (step % 3 == 0) tool.StepForward();
            if (step % 3 == 1) tool.StepBack();
            if (step % 3 == 2) tool.ApplyCandidate(1 + step % kMaxCandidates);
            Check(buf.GetLength() == n);
        }
    }
    return 0;
}
