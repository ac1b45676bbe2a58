#pragma once
// The application: start-up in its fixed order, the profile, the document
// template, the main window, and the commands that work with or without a
// document.

#include <QLocale>
#include <QObject>
#include <QString>
#include <memory>

#include "framework/DocTemplate.h"
#include "framework/Profile.h"

class QPrinter;
class QSessionManager;

namespace skarvel {

class CMainFrame;
class Document;

class CZubApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Empty: <executable name>.ini in the user's configuration directory.
        QString profilePath;
        bool show = true;  // tests may keep the main window hidden
        // The interface's language comes from this locale (the system's by default).
        QLocale locale = QLocale();
    };

    explicit CZubApp(Options options);
    CZubApp() : CZubApp(Options{}) {}
    ~CZubApp() override;

    static CZubApp* Instance();

    // Start-up; commandLine is the whole text after the program name. False
    // when the main window could not be made (the program then ends).
    bool InitInstance(const QString& commandLine);
    // Writes the profile (once; later calls do nothing).
    void ExitInstance();
    // Writes the recent-file list and the preview page count to the profile.
    void SaveStdProfileSettings();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    DocManager& Docs() { return m_docManager; }
    Profile& GetProfile() { return m_profile; }
    int PreviewPages() const { return m_nPreviewPages; }
    void SetPreviewPages(int n) { m_nPreviewPages = n; }
    // The printer shared by Print Setup, Print and Print Preview.
    QPrinter& Printer();

    Document* OpenDocumentFile(const QString& path);
    void OnFileNew();
    void OnFileOpen();
    void OnAppAbout();
    void OnAppHelp();
    // False when the user cancelled a save question.
    bool SaveAllModified();

    // The application's name for messages, the caption of every message box.
    static QString MessageCaption();

private:
    void LoadStdProfileSettings();
    // The desktop session is ending: the save questions, as on Exit.
    void OnCommitData(QSessionManager& manager);

    Options m_options;
    Profile m_profile;
    DocManager m_docManager;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<QPrinter> m_pPrinter;
    int m_nPreviewPages = 0;
    bool m_bExited = false;
};

}  // namespace skarvel
