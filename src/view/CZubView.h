#pragma once
// The view of a document window: the byte-exact text view on the document's
// shared text, with the editing commands of the Edit menu.

#include "app/Commands.h"
#include "framework/print/Printing.h"
#include "framework/text/ByteTextView.h"
#include "framework/text/ViewEditBuffer.h"

namespace skarvel {

class CZubDoc;

class CZubView : public ByteTextView {
    Q_OBJECT
public:
    explicit CZubView(CZubDoc* doc, QWidget* parent = nullptr);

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

private:
    PrintRequest MakePrintRequest() const;

    CZubDoc* m_pDocument;
    ViewEditBuffer m_buffer;
};

}  // namespace skarvel
