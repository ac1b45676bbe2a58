// The view's repair tools: opening them one at a time, handing the focus to
// them, closing them with the view; and the analysis dialog.

#include <QDialog>
#include <QFocusEvent>
#include <QMdiArea>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "diagnose/CAutoRepairDlg.h"
#include "doc/CZubDoc.h"
#include "repair/CAnalysisDlg.h"
#include "tools/CEucToolDlg.h"
#include "tools/CGeneralToolDlg.h"
#include "tools/CSjisToolDlg.h"
#include "view/CZubView.h"

namespace skarvel {

void CZubView::OnRepairSjis() { OpenTool(ToolKind::Sjis); }
void CZubView::OnRepairEuc() { OpenTool(ToolKind::Euc); }
void CZubView::OnRepairGeneral() { OpenTool(ToolKind::General); }

void CZubView::OnRepairAnalysis() {
    CAnalysisDlg dlg(this, m_buffer);
    dlg.exec();
}

void CZubView::OnRepairAuto() {
    // Like every repair: the selection, or the whole text without one.
    Selection range = m_buffer.GetSel();
    if (range.start == range.end) range = {0, m_buffer.GetLength()};
    const ByteString input = m_buffer.GetText().substr(
        static_cast<size_t>(range.start), static_cast<size_t>(range.end - range.start));
    CAutoRepairDlg dlg(this, input);
    if (dlg.exec() != QDialog::Accepted) return;
    const Diagnosis* chosen = dlg.Chosen();
    if (!chosen) return;
    const ByteString& result = chosen->result;
    // One user edit over the bytes that differ, so one Undo takes it back.
    const size_t head = static_cast<size_t>(
        std::mismatch(input.begin(), input.end(), result.begin(), result.end()).first -
        input.begin());
    size_t tail = 0;
    while (tail < input.size() - head && tail < result.size() - head &&
           input[input.size() - 1 - tail] == result[result.size() - 1 - tail])
        ++tail;
    const Offset from = range.start + static_cast<Offset>(head);
    setSelection(from, range.end - static_cast<Offset>(tail), true);
    if (!insertBytes(result.substr(head, result.size() - head - tail))) {
        setSelection(range.start, range.end, true);
        return;
    }
    const Offset end = range.start + static_cast<Offset>(result.size());
    if (m_bHoldSelection)
        setSelection(range.start, end);
    else
        setSelection(range.start, range.start);
    ByteTextView::setCodec(dlg.ChosenCodec());
}

void CZubView::OpenTool(ToolKind kind) {
    auto make = [this, kind]() -> ToolWindow* {
        switch (kind) {
            case ToolKind::Sjis:
                return &(new CSjisToolDlg(this, this))->Window();
            case ToolKind::Euc:
                return &(new CEucToolDlg(this, this))->Window();
            case ToolKind::General:
                return &(new CGeneralToolDlg(this, this))->Window();
        }
        return nullptr;
    };
    m_tools.Open(kind, *GetDocument(), make, [](ToolWindow* t) { t->Destroy(); });
    connect(this, &ByteTextView::textChanged, this, &CZubView::OnTextChangedUnderTools,
            Qt::UniqueConnection);
}

// Another window on the same document may change the text while this view's
// tool shows candidates for it: they no longer fit the bytes at their place,
// and applying one would overwrite whatever stands there now. So they go at
// once, and once the change is done the tool analyses the caret again, as if
// the view had just lost the focus.
void CZubView::OnTextChangedUnderTools() {
    bool foreign = false;
    m_tools.ForEachOpen([&foreign](ToolWindow* t) { foreign |= t->OnTextChanged(); });
    if (!foreign || hasFocus()) return;
    QTimer::singleShot(0, this, [this] {
        if (!hasFocus()) OnKillFocus();
    });
}

void CZubView::DestroyTools() {
    m_tools.DestroyAll([](ToolWindow* t) { t->Destroy(); });
}

void CZubView::ForgetTool(ToolWindow* tool) { m_tools.Forget(tool); }

ModifiedFlag* CZubView::ToolDocument() { return GetDocument(); }

QPoint CZubView::ToolOrigin() const {
    // The document area of the main window: the tools stand at its top-left.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QMdiArea*>(w)) return area->viewport()->mapToGlobal(QPoint());
    }
    return window()->mapToGlobal(QPoint());
}

// A menu opening is no focus change: the tools stay as they are, so a
// command chosen from the menu sees the selection the user made.
void CZubView::focusInEvent(QFocusEvent* e) {
    ByteTextView::focusInEvent(e);
    if (e->reason() != Qt::PopupFocusReason) OnSetFocus();
}

void CZubView::focusOutEvent(QFocusEvent* e) {
    ByteTextView::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason) OnKillFocus();
}

// While the user works in the view no candidate may be applied: the text may
// change under it.
void CZubView::OnSetFocus() {
    m_tools.ForEachOpen([](ToolWindow* t) { t->ClearCandidates(); });
}

void CZubView::OnKillFocus() {
    m_tools.ForEachOpen([](ToolWindow* t) { t->Refresh(); });
    KeepCaretClearOfTools();
}

// The tools stand over the top-left of the document area, where the first
// lines of a window lie: the bytes a tool offers candidates for must not hide
// behind it.
void CZubView::KeepCaretClearOfTools() {
    constexpr int kBorder = 6;  // a window frame's border, and room to breathe
    int below = 0;
    const QRect port(viewport()->mapToGlobal(QPoint()), viewport()->size());
    m_tools.ForEachOpen([&](ToolWindow* t) {
        QDialog* dlg = t->Dialog();
        if (!dlg->isVisible()) return;
        // Until the window manager has framed it, a window's frame is its
        // inside; its title bar and border will push it down by about one
        // bar and a few pixels.
        QRect frame = dlg->frameGeometry();
        if (frame == dlg->geometry())
            frame.setBottom(frame.bottom() + kBorder +
                            dlg->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dlg));
        if (frame.intersects(port))
            below = std::max(below, frame.bottom() + 1 + kBorder - port.top());
    });
    if (below > 0) keepCaretLineBelow(below);
}

}  // namespace skarvel
