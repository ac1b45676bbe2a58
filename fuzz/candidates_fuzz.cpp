// The three candidate rules and the tool frame on any text, driven through a
// random series of steps and applied candidates: candidates of at most three
// bytes taken from inside the text, never a zero byte, fields enabled exactly
// when they hold something, a text whose length never changes, and a
// selection that always lies inside it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "tools/ToolFrame.h"

using namespace skarvel;

namespace {

// Records what the frame writes to each 1-based field. The loop compares it with Candidate and
// checks that a field is enabled exactly when its text is not empty.
class Fields : public ToolFields {
public:
    void SetFieldText(int k, const ByteString& bytes) override {
        FUZZ_CHECK(k >= 1 && k <= kMaxCandidates);
        text[k - 1] = bytes;
    }
    void EnableField(int k, bool enable) override {
        FUZZ_CHECK(k >= 1 && k <= kMaxCandidates);
        enabled[k - 1] = enable;
    }
    bool IsWindowEnabled() const override { return true; }
    void ParkFocus() override {}
    std::array<ByteString, kMaxCandidates> text;
    std::array<bool, kMaxCandidates> enabled{};
};

// Checks the rules at offset s, where left is the number of bytes from s to the end. For example,
// 10 bytes and s = 8 leave 2, so no candidate may be longer.
void CheckRules(ToolKind kind, const ByteString& t, Offset s) {
    const CandidateSet c = ComputeCandidates(kind, t, s);
    const Offset left = static_cast<Offset>(t.size()) - s;
    FUZZ_CHECK(c.count == CandidateCount(kind));
    for (int k = 0; k < kMaxCandidates; ++k) {
        const ByteString& b = c.cand[k];
        FUZZ_CHECK(k < c.count || b.empty());
        FUZZ_CHECK(b.size() <= 3 && static_cast<Offset>(b.size()) <= left);
        FUZZ_CHECK(b.find('\0') == ByteString::npos);
    }
    // The expected highlight is the second candidate's length for Sjis, or the first's when the
    // second is empty. It is the second's for Euc and the seventh's for General.
    Offset expected = 0;
    switch (kind) {
        case ToolKind::Sjis:
            expected = static_cast<Offset>(c.cand[1].empty() ? c.cand[0].size() : c.cand[1].size());
            break;
        case ToolKind::Euc:
            expected = static_cast<Offset>(c.cand[1].size());
            break;
        case ToolKind::General:
            expected = static_cast<Offset>(c.cand[6].size());
            break;
    }
    FUZZ_CHECK(c.highlight == expected && c.highlight <= left);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // Byte 0 picks the kind, byte 1 the number of steps (0 to 23) and byte 2 the caret, followed
    // by one byte per step and then the text. Size 10 with data[1] = 5 leaves 2 text bytes.
    const ToolKind kind = static_cast<ToolKind>(data[0] % 3);
    const std::size_t nOps = data[1] % 24;
    if (size < 3 + nOps) return 0;
    const std::uint8_t* ops = data + 3;
    const ByteString text(reinterpret_cast<const char*>(ops + nOps), size - 3 - nOps);
    const Offset n = static_cast<Offset>(text.size());

    // Every offset but the last is checked, so texts of 0 or 1 bytes check none.
    for (Offset s = 0; s + 1 < n; ++s) CheckRules(kind, text, s);

    // n + 1 is at least 1, so the caret always falls in 0..n.
    MemoryEditBuffer view(text, Selection{data[2] % (n + 1), data[2] % (n + 1)});
    Fields fields;
    ToolFrame frame(kind, view, fields);
    frame.Analyse();
    for (std::size_t i = 0; i < nOps; ++i) {
        switch (ops[i] % 5) {
            case 0:
                frame.StepForward();
                break;
            case 1:
                frame.StepBack();
                break;
            case 2:
                frame.ClearCandidates();
                break;
            case 3:
                frame.Refresh();
                break;
            default: {
                // The byte's upper part picks the field. Byte 24 gives 24 % 5 = 4, an apply, and
                // with a count of 3, k = 1 + 4 % 3 = 2. Only enabled fields are applied, as a
                // click would be.
                const int k = 1 + (ops[i] / 5) % CandidateCount(kind);
                if (fields.enabled[k - 1]) frame.ApplyCandidate(k);
                break;
            }
        }
        FUZZ_CHECK(view.GetLength() == n);
        const Selection sel = view.GetSel();
        FUZZ_CHECK(0 <= sel.start && sel.start <= sel.end && sel.end <= n);
        for (int k = 1; k <= CandidateCount(kind); ++k) {
            FUZZ_CHECK(fields.text[k - 1] == frame.Candidate(k));
            FUZZ_CHECK(fields.enabled[k - 1] == !fields.text[k - 1].empty());
        }
    }
    return 0;
}
