#pragma once
// The logic every repair tool window carries: analysis at the caret, stepping,
// applying a candidate. It speaks to its window only through ToolFields, so it
// runs without any window system.

#include <optional>

#include "recover/Recover.h"
#include "repair/Candidates.h"

namespace skarvel {

class ToolFields {
public:
    virtual ~ToolFields() = default;
    // k is 1-based: candidate k, field 1021 + k.
    virtual void SetFieldText(int k, const ByteString& bytes) = 0;
    virtual void EnableField(int k, bool enable) = 0;
    virtual bool IsWindowEnabled() const = 0;
    virtual void ParkFocus() = 0;
    // Marks candidate k as the reading the text most likely had; 0: no mark.
    virtual void MarkField(int /*k*/) {}
    // The encoding the window shows the text in, when recovery knows it: the
    // General tool advises in that encoding's terms, and in no other.
    virtual std::optional<StrippedEncoding> ShownEncoding() const { return std::nullopt; }
};

class ToolFrame {
public:
    // With a document, every applied candidate also marks it modified, so a
    // change made after the last save is never lost silently.
    ToolFrame(ToolKind kind, EditBuffer& view, ToolFields& fields, ModifiedFlag* doc = nullptr);

    void Analyse();
    void ClearCandidates();
    void Refresh();
    void StepForward();
    void StepBack();
    void ApplyCandidate(int k);  // 1-based
    // Takes the reading the model prefers at m_nPos: applies the marked
    // candidate, or steps over the character the model would leave as it
    // is. Does nothing while no candidates are on show or the tool has no model.
    void ApplyPreferred();
    // The model's reading at m_nPos, known while candidates are on show.
    const std::optional<PreferredReading>& Preferred() const { return m_preferred; }
    int MarkedField() const { return m_nMarked; }

    ToolKind Kind() const { return m_kind; }
    int Count() const { return m_cand.count; }
    const ByteString& Candidate(int k) const { return m_cand.cand[k - 1]; }
    Offset m_nPos = 0;

private:
    // Asks the model about m_nPos and marks the field that offers its reading.
    void Advise(const ByteString& text);

    ToolKind m_kind;
    EditBuffer& m_view;
    ToolFields& m_fields;
    ModifiedFlag* m_pDoc;
    CandidateSet m_cand;
    std::optional<PreferredReading> m_preferred;
    StrippedAdvice m_advice;  // the recovery the advice is read from, kept between steps
    int m_nMarked = 0;
};

}  // namespace skarvel
