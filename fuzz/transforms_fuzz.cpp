// The one-shot repairs on any bytes: lengths as promised, the involutions, and
// JIS repair only ever adding ESC bytes; then the repair frame on a selection.

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "repair/Transforms.h"
#include "view/RepairFrame.h"

using namespace skarvel;

namespace {

// Walks out, matching in's bytes in order. Any unmatched out byte must be ESC, and all of in must
// be used, so "ab" to a, ESC, b passes while "ab" to "b" fails.
bool OnlyEscAdded(const ByteString& in, const ByteString& out) {
    std::size_t i = 0;
    for (unsigned char c : out) {
        if (i < in.size() && static_cast<unsigned char>(in[i]) == c) {
            ++i;
        } else if (c != 0x1B) {
            return false;
        }
    }
    return i == in.size();
}

std::size_t Count(const ByteString& w, char c) {
    std::size_t k = 0;
    for (char b : w) k += b == c;
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const ByteString w(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t n = w.size();

    const ByteString cleared = ClearHighBit(w);
    const ByteString set = SetHighBit(w);
    FUZZ_CHECK(cleared.size() == n && set.size() == n);
    for (std::size_t i = 0; i < n; ++i) {
        // Clearing and setting keep the low seven bits and differ only in the top one.
        FUZZ_CHECK((cleared[i] & 0x80) == 0 && (set[i] & 0x80) != 0);
        FUZZ_CHECK((cleared[i] & 0x7F) == (w[i] & 0x7F) && (set[i] & 0x7F) == (w[i] & 0x7F));
    }
    FUZZ_CHECK(ToggleHighBit(ToggleHighBit(w)) == w);
    const ByteString rot = Rot13(w);
    FUZZ_CHECK(rot.size() == n && Rot13(rot) == w);

    const ByteString hex = HexToChar(w);
    // HexToChar only shrinks, by an even count no larger than twice the number of '=' bytes.
    FUZZ_CHECK(hex.size() <= n && (n - hex.size()) % 2 == 0);
    FUZZ_CHECK((n - hex.size()) / 2 <= Count(w, '='));

    const ByteString jis = RepairJis(w);
    // JIS repair adds at most n / 2 bytes, for example at most 5 for a 10-byte text.
    FUZZ_CHECK(jis.size() >= n && jis.size() - n <= n / 2);
    FUZZ_CHECK(OnlyEscAdded(w, jis));

    // The frame on a selection given by the first two bytes, which may lie
    // outside the text.
    const Selection sel{data[0], data[1]};
    // Empty selections count as inside. A non-empty one must be ordered and end within the text,
    // so with 3 bytes, {1, 5} is outside.
    const bool bInside = sel.start == sel.end || (sel.start < sel.end && sel.end <= Offset(n));
    for (auto [transform, kind] : {std::pair{ByteTransform(RepairJis), RepairWriteBack::Resized},
                                   std::pair{ByteTransform(Rot13), RepairWriteBack::SameLength},
                                   std::pair{ByteTransform(HexToChar), RepairWriteBack::Resized}}) {
        MemoryEditBuffer buffer(w, sel);
        SimpleModifiedFlag doc;
        const RepairOutcome r = RunRepairCommand(buffer, doc, transform, kind, data[0] & 1);
        // A non-empty selection outside the text must be refused and leave text, flag and
        // selection untouched. Empty selections are skipped unchecked.
        if (!bInside || sel.start == sel.end) {
            if (sel.start != sel.end) {
                FUZZ_CHECK(r == RepairOutcome::RefusedSelection && buffer.Text() == w);
                FUZZ_CHECK(!doc.m_bModified && buffer.GetSel() == sel);
            }
            continue;
        }
        FUZZ_CHECK(r == RepairOutcome::Done && doc.m_bModified);
        const std::size_t s = std::size_t(sel.start);
        const std::size_t e = std::size_t(sel.end);
        const ByteString part = transform(w.substr(s, e - s));
        // Only the selected bytes change: for "abcdef" and {1, 3}, Rot13 gives "a" + "op" + "def".
        FUZZ_CHECK(buffer.Text() == w.substr(0, s) + part + w.substr(e));
        const Selection after = buffer.GetSel();
        // The new selection is ordered and lies within the possibly resized text.
        FUZZ_CHECK(0 <= after.start && after.start <= after.end && after.end <= buffer.GetLength());
    }
    return 0;
}
