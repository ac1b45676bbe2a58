#pragma once
// The General repair tool: fourteen readings of the one, two and three bytes
// at the caret, with every combination of their high bits.

#include "tools/CToolDlg.h"

namespace skarvel {

class CGeneralToolDlg : public CToolDlg {
    Q_OBJECT
public:
    CGeneralToolDlg(ToolHost* pOwnerView, ToolHost* pView);
};

}  // namespace skarvel
