// The CAP, NUM and SCRL panes show the keyboard's real lock state on X11,
// including a lock switched on before the program started or while another
// window had the focus, which key events alone would miss.

#include <QLabel>
#include <QProcess>

#include "ShellFixture.h"

namespace skarvel::test {
namespace {

bool Key(const char* keysym) {
    return QProcess::execute("xdotool", {"key", keysym}) == 0;
}

TEST_F(ShellTest, IndicatorsReadTheRealLockState) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs X11";
    if (!Key("Caps_Lock")) GTEST_SKIP() << "xdotool missing";  // on before start-up
    Start();
    QApplication::processEvents();
    EXPECT_EQ(Frame()->Indicator(ID_INDICATOR_CAPS)->text(), "CAP");
    EXPECT_EQ(Frame()->Indicator(ID_INDICATOR_SCRL)->text(), "");
    // Switched off elsewhere; seen as soon as the window is active again.
    Key("Caps_Lock");
    Frame()->activateWindow();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(Frame(), &activate);
    EXPECT_EQ(Frame()->Indicator(ID_INDICATOR_CAPS)->text(), "");
}

}  // namespace
}  // namespace skarvel::test

SKARVEL_GUI_TEST_MAIN()
