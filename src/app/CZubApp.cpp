#include "app/CZubApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QSessionManager>
#include <QTimer>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "doc/CZubDoc.h"
#include "doc/Messages.h"
#include "framework/DialogColors.h"
#include "framework/HelpWindow.h"
#include "framework/Prompt.h"
#include "framework/StartupProbe.h"
#include "framework/SvgIcon.h"
#include "framework/Translations.h"
#include "view/CZubView.h"

namespace skarvel {

namespace {
CZubApp* g_app = nullptr;
constexpr int kRecentFiles = 4;
const QString kSettings = QStringLiteral("Settings");
const QString kPreviewPages = QStringLiteral("PreviewPages");
}  // namespace

CZubApp::CZubApp(Options options) : m_options(std::move(options)), m_docManager(kRecentFiles) {
    g_app = this;
}

CZubApp::~CZubApp() {
    // Windows go before the documents they show.
    m_pMainFrame.reset();
    if (g_app == this) {
        g_app = nullptr;
        RemoveTranslations();
    }
}

CZubApp* CZubApp::Instance() { return g_app; }

QString CZubApp::MessageCaption() { return Text(MessageId::AppCaption); }

bool CZubApp::InitInstance(const QString& commandLine) {
    // 0. The interface's language, before any text is shown.
    InstallTranslations(m_options.locale);
    SetMessageCaption(MessageCaption());
    // 1. Every dialog and message box: grey with black text.
    SetDialogBkColor(QColor(192, 192, 192), Qt::black);
    // 2. The profile.
    LoadStdProfileSettings();
    // 3. The one document type.
    auto* tmpl = new DocTemplate(
        QStringLiteral("email_"), [] { return new CZubDoc; },
        [](Document* doc) { return new CZubView(static_cast<CZubDoc*>(doc)); });
    m_docManager.AddDocTemplate(tmpl);
    // 4. The main window.
    m_pMainFrame = std::make_unique<CMainFrame>(this);
    if (!m_pMainFrame->LoadFrame()) {
        m_pMainFrame.reset();
        return false;
    }
    SetMainWindow(m_pMainFrame.get());
    tmpl->SetMdiArea(m_pMainFrame->MdiArea());
    // 5. The command line is one path; without one, a new empty document. A
    // file that cannot be opened has been reported; start-up goes on.
    if (!commandLine.isEmpty())
        OpenDocumentFile(commandLine);
    else
        OnFileNew();
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CZubApp::OnCommitData);
    // 6. Files dropped from a file manager are opened.
    m_pMainFrame->setAcceptDrops(true);
    // 7. Show.
    if (m_options.show) {
        StartupProbe::Watch(m_pMainFrame.get());
        m_pMainFrame->show();
    }
    // Every window of the program gets the icon, document windows and dialogs
    // included. Set once the main window is up: the window manager's copy is
    // rendered at several sizes, which need not delay the first sight of it.
    QTimer::singleShot(0, this, [this] {
        QApplication::setWindowIcon(SvgIcon(QStringLiteral(":/icons/skarvel.svg")));
        // Document windows already open took their icon when they were made.
        if (m_pMainFrame)
            for (QMdiSubWindow* w : m_pMainFrame->MdiArea()->subWindowList())
                w->setWindowIcon(QApplication::windowIcon());
    });
    // 8. The caption stays until a document window is next activated or retitled.
    m_pMainFrame->SetCaption(QString::fromLatin1(kStartupCaption));
    m_pMainFrame->UpdateCommandUI();
    return true;
}

void CZubApp::LoadStdProfileSettings() {
    // Named after the executable, so a renamed copy keeps its own settings.
    QString exeName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (exeName.isEmpty()) exeName = QStringLiteral("skarvel");
    m_profile = Profile(m_options.profilePath.isEmpty() ? Profile::DefaultPath(exeName)
                                                        : m_options.profilePath);
    m_profile.Load();
    m_docManager.RecentFiles().ReadList(m_profile);
    m_nPreviewPages = m_profile.GetInt(kSettings, kPreviewPages, 0);
}

void CZubApp::ExitInstance() {
    if (m_bExited) return;
    m_bExited = true;
    SaveStdProfileSettings();
}

void CZubApp::SaveStdProfileSettings() {
    // Re-read first, so keys written by another instance meanwhile are kept.
    Profile latest(m_profile.Path());
    latest.Load();
    m_docManager.RecentFiles().WriteList(latest);
    if (m_nPreviewPages != 0) latest.WriteInt(kSettings, kPreviewPages, m_nPreviewPages);
    latest.Save();
}

void CZubApp::OnCommitData(QSessionManager& manager) {
    // Logging out must not lose unsaved changes silently: ask as Exit does,
    // and a Cancel keeps the session (and the program) running.
    if (manager.allowsInteraction()) {
        const bool go = SaveAllModified();
        manager.release();
        if (!go) {
            manager.cancel();
            return;
        }
    }
    SaveStdProfileSettings();
}

QPrinter& CZubApp::Printer() {
    // Made on first use: finding printers costs time start-up need not spend.
    if (!m_pPrinter) m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

Document* CZubApp::OpenDocumentFile(const QString& path) {
    return m_docManager.OpenDocumentFile(path);
}

void CZubApp::OnFileNew() { m_docManager.OnFileNew(); }
void CZubApp::OnFileOpen() { m_docManager.OnFileOpen(); }

void CZubApp::OnAppAbout() {
    CAboutDlg dlg(m_pMainFrame.get());
    dlg.exec();
}

void CZubApp::OnAppHelp() { HelpWindow::Show(HelpWindow::kContents); }

bool CZubApp::SaveAllModified() { return m_docManager.SaveAllModified(); }

}  // namespace skarvel
