#pragma once
// The view of a document window: the byte-exact text view on the document's
// shared text, with the editing commands of the Edit menu.

#include <QPointer>

#include "app/Commands.h"
#include "framework/print/Printing.h"
#include "framework/text/ByteTextView.h"
#include "framework/text/ViewEditBuffer.h"
#include "tools/ToolHost.h"
#include "tools/ToolSlots.h"
#include "tools/ToolWindow.h"

namespace skarvel {

class CZubDoc;

class CZubView : public ByteTextView, public ToolHost {
    Q_OBJECT
public:
    explicit CZubView(CZubDoc* doc, QWidget* parent = nullptr);
    // Closes the view's tool windows.
    ~CZubView() override;

    CZubDoc* GetDocument() const { return m_pDocument; }
    // The repair logic's window on this view's text and selection.
    EditBuffer& GetEditBuffer() { return m_buffer; }

    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditUndo();
    void OnFilePrint();
    void OnFilePrintPreview();
    CmdState OnUpdateNeedSel() const;
    CmdState OnUpdateNeedText() const;
    CmdState OnUpdateEditPaste() const;
    CmdState OnUpdateEditUndo() const;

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
    PrintRequest MakePrintRequest() const;
    void OpenTool(ToolKind kind);
    void OnSetFocus();
    void OnKillFocus();
    void DestroyTools();

    // One slot per tool kind: m_pEucTool, m_pSjisTool, m_pGeneralTool. A slot
    // empties itself if its window is deleted behind the view's back.
    ToolSlots<ToolWindow, QPointer<ToolWindow>> m_tools;
    CZubDoc* m_pDocument;
    ViewEditBuffer m_buffer;
};

}  // namespace skarvel
