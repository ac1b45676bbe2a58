#pragma once
// Start-up measurement: with SKARVEL_REPORT_SHOWN set, the first time the
// watched window is exposed on screen the wall-clock time (ns since the epoch)
// is printed and the process ends at once. A script compares it with the time
// it started the process. Header-only, so a bare comparison program uses the
// very same probe.

#include <unistd.h>

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace skarvel {

class StartupProbe : public QObject {
public:
    static void Watch(QWidget* w) {
        if (!std::getenv("SKARVEL_REPORT_SHOWN")) return;
        w->winId();  // makes the QWindow exist
        if (QWindow* win = w->windowHandle()) win->installEventFilter(new StartupProbe(win));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(o)->isExposed()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
            std::printf("shown %lld\n", static_cast<long long>(ns));
            std::fflush(stdout);
            _exit(0);
        }
        return false;
    }

private:
    explicit StartupProbe(QObject* parent) : QObject(parent) {}
};

}  // namespace skarvel
