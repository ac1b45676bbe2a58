/*
 * Runs a one-shot repair transform over the selection, or over the whole text when there is only a
 * caret, and writes the result back into an EditBuffer. It then places the selection by the
 * write-back kind and marks the document modified. InsertByte puts a single byte in front of the
 * selection, and InsertEscape uses it for ESC. Both functions check the selection against the
 * text, and the new length against the buffer's limit, before anything is written. A refused call
 * therefore leaves the buffer, the selection and the modified flag as they were.
 */
#include "view/RepairFrame.h"

namespace skarvel {

namespace {

constexpr unsigned char kEsc = 0x1B;

// Only a non-empty selection passes. With n = 4, {1,3} passes, while {3,1}, {-1,2} and {2,5} all
// fail.
bool SelectionInside(const Selection& sel, Offset n) {
    return sel.start >= 0 && sel.start < sel.end && sel.end <= n;
}

}  // namespace

RepairOutcome RunRepairCommand(EditBuffer& buffer, ModifiedFlag& doc,
                               const ByteTransform& transform, RepairWriteBack kind,
                               bool bHoldSelection) {
    ByteString text = buffer.GetText();
    const Offset n = static_cast<Offset>(text.size());
    const Selection sel = buffer.GetSel();
    const bool bSelection = sel.start != sel.end;
    // A caret (start == end) is never checked here: the whole text is then transformed and the
    // caret's position matters only when placing it afterwards.
    if (bSelection && !SelectionInside(sel, n)) return RepairOutcome::RefusedSelection;

    ByteString result;
    Offset newLength = 0;
    if (bSelection) {
        result = transform(
            text.substr(static_cast<size_t>(sel.start), static_cast<size_t>(sel.end - sel.start)));
        // The selected bytes are swapped for the result. With n = 10, selection {2,5} and a 5-byte
        // result: 10 - 3 + 5 = 12.
        newLength = n - (sel.end - sel.start) + static_cast<Offset>(result.size());
    } else {
        result = transform(text);
        newLength = static_cast<Offset>(result.size());
    }
    // Checked before anything is written, so a result the text cannot hold
    // leaves the document exactly as it was.
    if (newLength > buffer.GetLimit()) return RepairOutcome::TooLong;
    text.clear();

    if (bSelection) {
        buffer.ReplaceSel(result);
    } else {
        buffer.SetText(result);
    }

    const bool bSelectResult = bSelection && bHoldSelection;
    // SameLength reuses the old bounds, which still span the result. Resized measures the result
    // instead.
    if (kind == RepairWriteBack::SameLength) {
        if (bSelectResult) {
            buffer.SetSel(sel.start, sel.end);
        } else {
            buffer.SetSel(sel.start, sel.start);
        }
    } else if (bSelectResult) {
        buffer.SetSel(sel.start, sel.start + static_cast<Offset>(result.size()));
    } else if (buffer.GetLength() > sel.start) {
        buffer.SetSel(sel.start, sel.start);
    } else {
        buffer.SetSel(0, 0);
    }

    doc.SetModifiedFlag(true);
    return RepairOutcome::Done;
}

RepairOutcome InsertByte(EditBuffer& buffer, ModifiedFlag& doc, unsigned char byte,
                         bool bHoldSelection) {
    ByteString text = buffer.GetText();
    const Offset n = static_cast<Offset>(text.size());
    const Selection sel = buffer.GetSel();
    // A selection the text does not contain would put the byte nowhere sensible.
    if (sel.start < 0 || sel.end < sel.start || sel.end > n) {
        return RepairOutcome::RefusedSelection;
    }
    // One more byte must still fit. A text already at the limit refuses.
    if (n + 1 > buffer.GetLimit()) return RepairOutcome::TooLong;

    // The byte goes at sel.start, in front of the selection. With {2,5} held, the selection
    // becomes {2,6} so that it takes in the new byte.
    text.insert(static_cast<size_t>(sel.start), 1, static_cast<char>(byte));
    buffer.SetText(text);
    if (sel.start != sel.end && bHoldSelection) {
        buffer.SetSel(sel.start, sel.end + 1);
    } else {
        // Without a held selection the caret lands just past the inserted byte.
        buffer.SetSel(sel.start + 1, sel.start + 1);
    }
    doc.SetModifiedFlag(true);
    return RepairOutcome::Done;
}

RepairOutcome InsertEscape(EditBuffer& buffer, ModifiedFlag& doc, bool bHoldSelection) {
    return InsertByte(buffer, doc, kEsc, bHoldSelection);
}

}  // namespace skarvel
