/*
 * Keeps one help window that Show creates on first use, as a child window of MainWindow(), and
 * that deletes itself when closed. The guarded pointer then turns null, so the next Show builds a
 * fresh window. Each Show loads the asked-for page through LocalizedHelpPage and brings the window
 * forward. The constructor wires the browser's history signals to the Back and Forward buttons, so
 * each is enabled only while the browser has somewhere to go in that direction.
 */
#include "framework/HelpWindow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "framework/Prompt.h"
#include "framework/Translations.h"

namespace skarvel {

namespace {
// Cleared by QPointer when the window is deleted on close, which is how Show knows to create a new
// one.
QPointer<HelpWindow> g_help;
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(tr("Skarvel Help"));
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setOpenExternalLinks(true);
    auto* contents = new QPushButton(tr("&Contents"), this);
    auto* back = new QPushButton(tr("&Back"), this);
    auto* forward = new QPushButton(tr("&Forward"), this);
    // Both start disabled; the backwardAvailable and forwardAvailable connections below enable
    // them once history exists.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] {
        m_pBrowser->setSource(QUrl(LocalizedHelpPage(QString::fromLatin1(kContents))));
    });
    connect(back, &QPushButton::clicked, m_pBrowser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_pBrowser, &QTextBrowser::forward);
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_pBrowser);
    resize(560, 480);
}

HelpWindow* HelpWindow::Show(const char* page) {
    if (!g_help) {
        g_help = new HelpWindow(MainWindow());
        g_help->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The page is loaded on every call, even when the window is already open and showing another
    // page.
    g_help->m_pBrowser->setSource(QUrl(LocalizedHelpPage(QString::fromLatin1(page))));
    g_help->show();
    g_help->raise();
    g_help->activateWindow();
    return g_help;
}

}  // namespace skarvel
