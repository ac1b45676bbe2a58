#pragma once
// The Shift-JIS repair tool: at the caret, a byte as a 7-bit character or a
// half-width katakana, or a two-byte character with its lead byte's high bit
// restored.

#include "tools/CToolDlg.h"

namespace skarvel {

class CSjisToolDlg : public CToolDlg {
    Q_OBJECT
public:
    CSjisToolDlg(ToolHost* pOwnerView, ToolHost* pView);
};

}  // namespace skarvel
