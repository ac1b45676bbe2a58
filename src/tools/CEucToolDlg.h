#pragma once
// The EUC repair tool: at the caret, a byte as a 7-bit character, a two-byte
// character with both high bits restored, or a damaged single-shift sequence.

#include "tools/CToolDlg.h"

namespace skarvel {

class CEucToolDlg : public CToolDlg {
    Q_OBJECT
public:
    CEucToolDlg(ToolHost* pOwnerView, ToolHost* pView);
};

}  // namespace skarvel
