#pragma once
// The repair logic's EditBuffer on a ByteTextView: every operation acts on the
// view's document and selection. Writes through it are program writes: not
// undoable, and they clear the edit undo step.

#include "framework/text/ByteTextView.h"
#include "base/EditBuffer.h"

namespace skarvel {

class ViewEditBuffer : public EditBuffer {
public:
    explicit ViewEditBuffer(ByteTextView* view) : m_view(view) {}

    Offset GetLength() const override;
    ByteString GetText() const override;
    Selection GetSel() const override;
    // start == -1 removes the selection and leaves a caret at `end`.
    void SetSel(Offset start, Offset end, bool bNoScroll = false) override;
    // Refused whole (no change) when the text would pass GetLimit().
    void ReplaceSel(const ByteString& bytes) override;
    void SetText(const ByteString& bytes) override;
    Offset GetLimit() const override;

    ByteTextView* view() const { return m_view; }

private:
    ByteTextView* m_view;
};

}  // namespace skarvel
