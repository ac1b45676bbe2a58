#pragma once
// The view of a document window: the byte-exact text view on the document's
// shared text, with the editing commands of the Edit menu, the one-shot
// repairs and the view's own options.

#include <QFont>
#include <QPointer>
#include <functional>
#include <optional>

#include "framework/CmdState.h"
#include "framework/print/Printing.h"
#include "framework/text/ByteTextView.h"
#include "framework/text/ViewEditBuffer.h"
#include "recover/Recover.h"
#include "tools/ToolHost.h"
#include "tools/ToolSlots.h"
#include "tools/ToolWindow.h"
#include "view/RepairFrame.h"

namespace skarvel {

class CZubDoc;

class CZubView : public ByteTextView, public ToolHost {
    Q_OBJECT
public:
    explicit CZubView(CZubDoc* doc, QWidget* parent = nullptr);
    ~CZubView() override;

    CZubDoc* GetDocument() const { return m_pDocument; }
    // The repair logic's window on this view's text and selection.
    EditBuffer& GetEditBuffer() { return m_buffer; }

    // Asks the user for a font, starting from `current`; nullopt when the
    // dialog was cancelled. Tests install their own in place of the dialog.
    using FontChooser = std::function<std::optional<QFont>(QWidget* owner, const QFont& current)>;
    static void SetFontChooser(FontChooser chooser);  // empty: the real dialog

    // The font last chosen with Set Font; nullopt while the view shows the
    // default font. Printing takes the same font.
    const std::optional<QFont>& ChosenFont() const { return m_font; }

    // ---- Edit menu ----
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditUndo();
    void OnEditFind();
    void OnEditReplace();
    void OnEditReselect();
    void OnFilePrint();
    void OnFilePrintPreview();
    CmdState OnUpdateEditPaste() const;
    CmdState OnUpdateEditUndo() const;

    // ---- one-shot repairs ----
    // One-shot repairs: the transform on the selection or the whole text.
    template <ByteString (*transform)(const ByteString&), RepairWriteBack writeBack>
    void OnRepair() {
        RunRepair(transform, writeBack);
    }
    void OnRepairRecoverEuc();
    void OnRepairRecoverSjis();
    // Asks which encoding the stripped text was in, then recovers it.
    void OnRepairRecoverStripped();
    // The auto repair dialog; what it applies Undo takes back (CZubViewTools.cpp).
    void OnRepairAuto();
    void OnInsertEscape();

    // ---- options ----
    void OnOptionsSetFont();
    void OnOptionsHoldSelection();
    void OnOptionsHorzScrollBar();
    void OnOptionsVertScrollBar();
    template <DisplayCodec codec>
    void OnOptionsDisplayCodec() {
        setCodec(codec);
    }
    void OnOptionsAutoCodec();

    // A codec chosen by hand (the menu, a test, a caller that knows better)
    // stays until Auto is chosen again: it hides the text view's setCodec.
    void setCodec(DisplayCodec codec);
    // Auto: the codec is detected again whenever a repair, a tool or an undo
    // rewrites the text. Every window starts in Auto.
    bool AutoCodec() const { return m_bAutoCodec; }

    // ---- command states ----
    CmdState OnUpdateNeedSelection() const;
    CmdState OnUpdateNeedText() const;
    CmdState OnUpdateHoldSelection() const { return {true, m_bHoldSelection}; }
    CmdState OnUpdateHorzScrollBar() const { return {true, m_bHorzScrollBar}; }
    CmdState OnUpdateVertScrollBar() const { return {true, m_bVertScrollBar}; }
    template <DisplayCodec codec>
    CmdState OnUpdateDisplayCodec() const {
        return {true, this->codec() == codec};
    }
    CmdState OnUpdateAutoCodec() const { return {true, m_bAutoCodec}; }

    // Options of this window; every window starts from these defaults.
    bool m_bHorzScrollBar = true;
    bool m_bVertScrollBar = true;
    bool m_bHoldSelection = true;

    // Repair tools and the analysis (CZubViewTools.cpp).
    void OnRepairSjis();
    void OnRepairEuc();
    void OnRepairGeneral();
    void OnRepairAnalysis();
    // The open tool of a kind, or null.
    ToolWindow* Tool(ToolKind kind) const { return m_tools.Get(kind); }

    // ToolHost
    EditBuffer& ToolBuffer() override { return m_buffer; }
    ModifiedFlag* ToolDocument() override;
    DisplayCodec ToolCodec() const override { return codec(); }
    void ForgetTool(ToolWindow* tool) override;
    QWidget* ToolOwner() const override { return window(); }
    QPoint ToolOrigin() const override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    // Tells the user, in the status bar, why a repair left the text alone.
    void Report(RepairOutcome outcome);
    void RunRepair(const ByteTransform& transform, RepairWriteBack writeBack);
    void RecoverStripped(StrippedEncoding encoding);
    // In Auto, shows the text in the encoding detected for it now.
    void FollowText();
    // A command that knows the encoding of what it wrote shows it, Auto or
    // not: the user asked for exactly that text. Unknown names change nothing.
    void ShowResultIn(const char* icuName);
    PrintRequest MakePrintRequest() const;

    void OpenTool(ToolKind kind);
    void OnSetFocus();
    void OnKillFocus();
    void KeepCaretClearOfTools();
    void OnTextChangedUnderTools();
    void DestroyTools();

    // One slot per tool kind: m_pEucTool, m_pSjisTool, m_pGeneralTool. A slot
    // empties itself if its window is deleted behind the view's back.
    ToolSlots<ToolWindow, QPointer<ToolWindow>> m_tools;
    CZubDoc* m_pDocument;
    ViewEditBuffer m_buffer;
    // Set only by Set Font; released with the view, after its tool windows.
    std::optional<QFont> m_font;
    bool m_bAutoCodec = true;
};

}  // namespace skarvel
