#pragma once
// The Shift-JIS repair tool: a byte as 7-bit character or half-width katakana, or a two-byte
// character with its lead byte's high bit restored.

#include <QDialog>

#include "tools/ToolFrame.h"
#include "tools/ToolWindow.h"

namespace skarvel {

class CSjisToolDlg : public QDialog {
    Q_OBJECT
public:
    // Creates and shows the window, which analyses the caret at once.
    CSjisToolDlg(ToolHost* pOwnerView, ToolHost* pView);

    ToolWindow& Window() { return *m_pWindow; }
    ToolFrame& Frame() { return m_frame; }

private:
    ToolHost* m_pOwnerView;  // whose slot holds this tool
    ToolHost* m_pView;       // whose text it works on
    ToolWindow* m_pWindow;   // child of this dialog
    ToolFrame m_frame;
};

}  // namespace skarvel
