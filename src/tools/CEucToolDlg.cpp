/*
 * Gives the EUC tool its window layout and EUC-JP display codec, and builds it as a shared tool
 * dialog with the EUC candidate kind.
 */
#include "tools/CEucToolDlg.h"

namespace skarvel {

namespace {

// Two fields, matching the two candidates EucCandidates fills; field 1021 + k shows candidate k.
constexpr ControlPlace kFields[] = {
    {1022, 1, 1, 13, 12},
    {1023, 15, 1, 13, 12},
};

constexpr ToolTemplate kTemplate103 = {"EUC",
                                       40,
                                       15,
                                       {1020, 30, 1, 8, 6},
                                       {1021, 30, 8, 8, 6},
                                       kFields,
                                       {1028, 22, 9, 1, 1},
                                       DisplayCodec::EucJp};

}  // namespace

CEucToolDlg::CEucToolDlg(ToolHost* pOwnerView, ToolHost* pView)
    : CToolDlg(ToolKind::Euc, kTemplate103, pOwnerView, pView) {}

}  // namespace skarvel
