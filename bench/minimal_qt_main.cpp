// The yardstick for start-up time: a Qt Widgets program that shows an empty
// main window and nothing else, probed exactly as the editor is.

#include <QApplication>
#include <QMainWindow>

#include "framework/StartupProbe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(900, 640);
    skarvel::StartupProbe::Watch(&w);
    w.show();
    return app.exec();
}
