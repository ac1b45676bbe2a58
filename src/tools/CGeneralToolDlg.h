#pragma once
// The General repair tool: fourteen readings of one, two and three bytes with every combination of
// high bits.

#include <QDialog>

#include "tools/ToolFrame.h"
#include "tools/ToolWindow.h"

namespace skarvel {

class CGeneralToolDlg : public QDialog {
    Q_OBJECT
public:
    // Creates and shows the window, which analyses the caret at once.
    CGeneralToolDlg(ToolHost* pOwnerView, ToolHost* pView);

    ToolWindow& Window() { return *m_pWindow; }
    ToolFrame& Frame() { return m_frame; }

private:
    ToolHost* m_pOwnerView;  // whose slot holds this tool
    ToolHost* m_pView;       // whose text it works on
    ToolWindow* m_pWindow;   // child of this dialog
    ToolFrame m_frame;
};

}  // namespace skarvel
