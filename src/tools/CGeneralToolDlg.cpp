#include "tools/CGeneralToolDlg.h"

namespace skarvel {

namespace {

// Three rows of five places; field 1031 stands left of 1030, and the last
// place of the bottom row holds the two step buttons.
constexpr ControlPlace kFields[] = {
    {1022, 2, 2, 13, 12},   {1023, 17, 2, 13, 12},  {1024, 32, 2, 13, 12},  {1025, 47, 2, 13, 12},
    {1026, 62, 2, 13, 12},  {1027, 2, 16, 13, 12},  {1028, 17, 16, 13, 12}, {1029, 32, 16, 13, 12},
    {1030, 62, 16, 13, 12}, {1031, 47, 16, 13, 12}, {1032, 2, 30, 13, 12},  {1033, 17, 30, 13, 12},
    {1034, 32, 30, 13, 12}, {1035, 47, 30, 13, 12},
};

// No codec of its own: candidates read as the view shows its text.
constexpr ToolTemplate kTemplate1012 = {QT_TRANSLATE_NOOP("Tools", "General repair tool"),
                                        77,
                                        44,
                                        {1020, 62, 29, 13, 6},
                                        {1021, 62, 36, 13, 6},
                                        kFields,
                                        {1036, 58, 40, 1, 1},
                                        std::nullopt};

}  // namespace

CGeneralToolDlg::CGeneralToolDlg(ToolHost* pOwnerView, ToolHost* pView)
    : m_pOwnerView(pOwnerView),
      m_pView(pView),
      m_pWindow(new ToolWindow(this, kTemplate1012, pOwnerView)),
      m_frame(ToolKind::General, pView->ToolBuffer(), *m_pWindow, pView->ToolDocument()) {
    m_pWindow->Attach(&m_frame);
    show();
    activateWindow();
}

}  // namespace skarvel
