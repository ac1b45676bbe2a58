/*
 * Builds a repair tool from a window, and from a frame on the target view's buffer and document.
 */
#include "tools/CToolDlg.h"

namespace skarvel {

CToolDlg::CToolDlg(ToolKind kind, const ToolTemplate& t, ToolHost* pOwnerView, ToolHost* pView)
    : m_pOwnerView(pOwnerView),
      m_pView(pView),
      m_pWindow(new ToolWindow(this, t, pOwnerView)),
      m_frame(kind, pView->ToolBuffer(), *m_pWindow, pView->ToolDocument()) {
    // The frame is built from *m_pWindow, so attaching must follow.
    m_pWindow->Attach(&m_frame);
    show();
    activateWindow();
}

}  // namespace skarvel
