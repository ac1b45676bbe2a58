#pragma once
// The EUC repair tool: a byte as 7-bit character, a two-byte character with both high bits
// restored, or a damaged single-shift sequence.

#include <QDialog>

#include "tools/ToolFrame.h"
#include "tools/ToolWindow.h"

namespace skarvel {

class CEucToolDlg : public QDialog {
    Q_OBJECT
public:
    // Creates and shows the window, which analyses the caret at once.
    CEucToolDlg(ToolHost* pOwnerView, ToolHost* pView);

    ToolWindow& Window() { return *m_pWindow; }
    ToolFrame& Frame() { return m_frame; }

private:
    ToolHost* m_pOwnerView;  // whose slot holds this tool
    ToolHost* m_pView;       // whose text it works on
    ToolWindow* m_pWindow;   // child of this dialog
    ToolFrame m_frame;
};

}  // namespace skarvel
