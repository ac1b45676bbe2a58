/*
 * Gives the Shift-JIS tool its window layout and Shift-JIS display codec, and builds it as a
 * shared tool dialog with the Shift-JIS candidate kind.
 */
#include "tools/CSjisToolDlg.h"

namespace skarvel {

namespace {

// Three fields, one per candidate SjisCandidates may fill; field 1021 + k shows candidate k.
constexpr ControlPlace kFields[] = {
    {1022, 1, 1, 13, 12},
    {1023, 15, 1, 13, 12},
    {1024, 29, 1, 13, 12},
};

constexpr ToolTemplate kTemplate1011 = {"S-JIS",
                                        54,
                                        15,
                                        {1020, 44, 1, 8, 6},
                                        {1021, 44, 8, 8, 6},
                                        kFields,
                                        {1027, 40, 11, 1, 1},
                                        DisplayCodec::ShiftJis};

}  // namespace

CSjisToolDlg::CSjisToolDlg(ToolHost* pOwnerView, ToolHost* pView)
    : CToolDlg(ToolKind::Sjis, kTemplate1011, pOwnerView, pView) {}

}  // namespace skarvel
