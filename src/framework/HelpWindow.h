#pragma once
// The help viewer: our own HTML pages, compiled into the program, in one
// window with Back, Forward and Contents.

#include <QWidget>

class QTextBrowser;

namespace skarvel {

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The pages of the program's help, shown in the interface's language
    // where a translated copy exists.
    static constexpr const char* kContents = "qrc:/help/index.html";
    static constexpr const char* kUsingHelp = "qrc:/help/using.html";
    static constexpr const char* kMainWindow = "qrc:/help/mainwindow.html";

    // The one help window, created on first use.
    static HelpWindow* Show(const char* page);
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    explicit HelpWindow(QWidget* parent);
    QTextBrowser* m_pBrowser;
};

}  // namespace skarvel
