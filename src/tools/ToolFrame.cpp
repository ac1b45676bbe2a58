/*
 * Runs a repair tool's analysis, stepping and applying against an EditBuffer, and reports through
 * ToolFields. Analyse reads the caret and computes candidates there, then pushes their texts and
 * enabled states to the fields, asks the advice for a preferred reading, and selects the
 * highlighted bytes. The candidate set, m_nPos, m_preferred and m_nMarked are set by Analyse and
 * read by the apply calls. ApplyCandidate overwrites bytes at m_nPos, moves past them and analyses
 * again. The step calls move the caret by one byte and analyse.
 */
#include "tools/ToolFrame.h"

#include <algorithm>

namespace skarvel {

namespace {

// Shift-JIS and EUC tools have a fixed model; the General tool uses whatever the window reports,
// possibly none.
std::optional<StrippedEncoding> ModelOf(ToolKind kind, const ToolFields& fields) {
    switch (kind) {
        case ToolKind::Sjis:
            return StrippedEncoding::ShiftJis;
        case ToolKind::Euc:
            return StrippedEncoding::EucJp;
        case ToolKind::General:
            break;
    }
    return fields.ShownEncoding();
}

}  // namespace

ToolFrame::ToolFrame(ToolKind kind, EditBuffer& view, ToolFields& fields, ModifiedFlag* doc)
    : m_kind(kind), m_view(view), m_fields(fields), m_pDoc(doc) {
    // The count is fixed by kind, so ClearCandidates works even before the first analysis.
    m_cand.count = CandidateCount(kind);
}

void ToolFrame::Analyse() {
    const Offset n = m_view.GetLength();
    if (n == 0) {
        ClearCandidates();
        return;
    }
    Offset start = m_view.GetSel().start;
    // A negative selection start is treated as offset 0.
    if (start < 0) start = 0;
    // Every tool needs the caret byte and one behind it.
    if (start + 1 >= n) {
        ClearCandidates();
        return;
    }
    const ByteString text = m_view.GetText();
    if (start + 1 >= static_cast<Offset>(text.size())) {  // length and text disagree
        ClearCandidates();
        return;
    }
    // m_nPos changes only when candidates are actually computed.
    m_cand = ComputeCandidates(m_kind, text, start);
    m_nPos = start;
    for (int k = 1; k <= m_cand.count; ++k) m_fields.SetFieldText(k, Candidate(k));
    for (int k = 1; k <= m_cand.count; ++k) m_fields.EnableField(k, !Candidate(k).empty());
    Advise(text);
    // For example, a highlight of 2 at position 10 selects bytes 10 to 12.
    m_view.SetSel(m_nPos, m_nPos + m_cand.highlight);
}

void ToolFrame::Advise(const ByteString& text) {
    // Both are reset first, so a tool without a model keeps no stale reading or mark.
    m_preferred.reset();
    m_nMarked = 0;
    if (const std::optional<StrippedEncoding> model = ModelOf(m_kind, m_fields)) {
        m_preferred = m_advice.At(text, *model, m_nPos, m_kind);
        const int k = m_preferred->candidate;
        // A reading that leaves the bytes is no repair, even where a field
        // happens to show those same bytes.
        if (!m_preferred->bLeave && k >= 1 && k <= m_cand.count && !Candidate(k).empty())
            m_nMarked = k;
    }
    m_fields.MarkField(m_nMarked);
}

void ToolFrame::ClearCandidates() {
    m_preferred.reset();
    m_nMarked = 0;
    m_fields.MarkField(0);
    // The stored candidates are emptied too, so Candidate(k) is empty afterwards and Advise cannot
    // mark a field.
    for (int k = 1; k <= m_cand.count; ++k) {
        m_cand.cand[k - 1].clear();
        m_fields.SetFieldText(k, {});
        m_fields.EnableField(k, false);
    }
}

void ToolFrame::Refresh() {
    if (m_fields.IsWindowEnabled()) {
        Analyse();
    } else {
        ClearCandidates();
    }
}

void ToolFrame::StepForward() {
    const Offset start = m_view.GetSel().start;
    // At the end of the text the caret stays put, but focus is still parked.
    if (start < m_view.GetLength()) {
        m_view.SetSel(start + 1, start + 1);
        Analyse();
    }
    m_fields.ParkFocus();
}

void ToolFrame::StepBack() {
    const Offset start = m_view.GetSel().start;
    if (start > 0) {
        m_view.SetSel(start - 1, start - 1);
        Analyse();
    }
    m_fields.ParkFocus();
}

void ToolFrame::ApplyCandidate(int k) {
    // An out-of-range k gives an empty candidate: nothing is written, but the caret is reset and
    // the text analysed again.
    const ByteString c = k >= 1 && k <= m_cand.count ? Candidate(k) : ByteString{};
    const Offset m = static_cast<Offset>(c.size());
    ByteString text = m_view.GetText();
    const Offset n = static_cast<Offset>(text.size());
    // Overwrite only; the text may have shrunk since the candidates were computed.
    if (m > 0 && m_nPos >= 0 && m_nPos + m - 1 < n) {
        text.replace(static_cast<size_t>(m_nPos), static_cast<size_t>(m), c);
        m_view.SetText(text);
        // The caret moves past the written bytes, so the next analysis starts on the following
        // character.
        m_nPos += m;
        if (m_pDoc) m_pDoc->SetModifiedFlag(true);
    }
    m_view.SetSel(m_nPos, m_nPos);
    m_fields.ParkFocus();
    Analyse();
}

void ToolFrame::ApplyPreferred() {
    if (!m_preferred) return;
    if (m_nMarked) {
        ApplyCandidate(m_nMarked);
        return;
    }
    // Over the whole character, so the next offer starts on a character.
    const Offset next =
        std::min(m_nPos + std::max<Offset>(1, m_preferred->length), m_view.GetLength());
    m_view.SetSel(next, next);
    Analyse();
    m_fields.ParkFocus();
}

}  // namespace skarvel
