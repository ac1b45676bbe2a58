// The skarvel editor. Everything but this entry point lives in skarvel_gui,
// so the tests drive the very same code.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <thread>
#ifdef SKARVEL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif
#include <cstring>

#include "app/CZubApp.h"
#include "base/Version.h"

namespace {

constexpr const char* kUsage =
    "Usage: skarvel [PATH]\n"
    "Opens PATH (all arguments together, joined by single blanks, are one path)\n"
    "or a new empty document in the Skarvel e-mail text repair editor.\n"
    "\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "  -- PATH      open PATH even if it begins with '-'\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before any display is needed.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("skarvel " SKARVEL_VERSION);
        return 0;
    }
    // Without any display Qt would abort with a message about its plugins;
    // say plainly what is missing instead.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") &&
        !std::getenv("WAYLAND_DISPLAY")) {
        std::fputs(
            "skarvel: no display to open the editor on (neither DISPLAY nor WAYLAND_DISPLAY "
            "is set).\nFor repairs without a display use skarvel-repair.\n",
            stderr);
        return 1;
    }
    // The whole command line after the program name is one path, so file
    // names with blanks need no quoting.
    const QString path = skarvel::CZubApp::CommandLinePath(argc, argv);
#ifdef SKARVEL_HAVE_FONTCONFIG
    // Reading the system's font configuration is the longest single step of
    // start-up and needs nothing of Qt; done beside Qt's own set-up, the first
    // window is up sooner. Fontconfig initialises once, whoever comes first.
    std::thread([] { FcInit(); }).detach();
#endif
    // Qt sees no arguments: none of them is an option for it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("skarvel"));
    QApplication::setApplicationVersion(QStringLiteral(SKARVEL_VERSION));
#ifdef SKARVEL_APP_ID
    QGuiApplication::setDesktopFileName(QStringLiteral(SKARVEL_APP_ID));
#endif
    skarvel::CZubApp zub;
    if (!zub.InitInstance(path)) return 1;
    return app.exec();
}
