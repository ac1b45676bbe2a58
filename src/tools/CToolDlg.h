#pragma once
// What the three repair tools share as windows: a dialog built from its
// template, the frame that runs it, and the two views it answers to. Each
// tool adds only its template and its kind of candidates.

#include <QDialog>

#include "tools/ToolFrame.h"
#include "tools/ToolWindow.h"

namespace skarvel {

class CToolDlg : public QDialog {
    Q_OBJECT
public:
    ToolWindow& Window() { return *m_pWindow; }
    ToolFrame& Frame() { return m_frame; }
    ToolHost* OwnerView() const { return m_pOwnerView; }
    ToolHost* View() const { return m_pView; }

protected:
    // Creates and shows the window, which analyses the caret at once.
    CToolDlg(ToolKind kind, const ToolTemplate& t, ToolHost* pOwnerView, ToolHost* pView);

private:
    ToolHost* m_pOwnerView;  // whose slot holds this tool
    ToolHost* m_pView;       // whose text it works on
    ToolWindow* m_pWindow;   // child of this dialog
    ToolFrame m_frame;
};

}  // namespace skarvel
