// Start-up, menus, caption, toolbar, status bar and drag and drop of the
// real main window.

#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

#include "ShellFixture.h"
#include "framework/HelpWindow.h"
#include "framework/Profile.h"
#include "framework/print/PrintPreviewWindow.h"

namespace skarvel::test {
namespace {

// Menu bar titles expected with no document window open (kMenu2) and with one open (kMenu3).
const QStringList kMenu2 = {"&File", "&View", "&Help"};
const QStringList kMenu3 = {"&File", "&Edit", "&Options", "&Repair", "&Window", "&Help"};

// The built program itself answers --help and --version with no display at all.
TEST(SkarvelProgram, HelpAndVersionNeedNoDisplay) {
    // The program is looked for relative to the test binary's folder; when it is not there the
    // test is skipped rather than failed.
    const QString exe = QCoreApplication::applicationDirPath() + "/../src/app/skarvel";
    if (!QFileInfo(exe).isExecutable()) GTEST_SKIP() << "skarvel not built";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these removed Qt has no display to reach, so the program must answer these arguments
    // before it sets up any windowing.
    for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(var);
    const std::pair<const char*, const char*> cases[] = {{"--help", "Usage: skarvel [PATH]"},
                                                         {"--version", "skarvel 1.2"}};
    for (auto [arg, want] : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {arg});
        // The ten-second limit turns a program that hangs waiting for a display into a failure
        // instead of a stalled run.
        ASSERT_TRUE(p.waitForFinished(10000)) << arg;
        EXPECT_EQ(p.exitCode(), 0) << arg;
        EXPECT_TRUE(p.readAllStandardOutput().contains(want)) << arg;
    }
    // Asked to open a file with no display, it says so in its own words.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, {"letter.txt"});
    ASSERT_TRUE(p.waitForFinished(10000));
    // NormalExit together with code 1 means the program chose to stop with an error rather than
    // crashing.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().startsWith("skarvel: no display"));
}

TEST_F(ShellTest, StartWithoutPathOpensEmailOneWithDocumentMenu) {
    Start();
    // Start with no path must leave exactly one window, showing an unmodified document named
    // email_1 and no message.
    ASSERT_EQ(Windows().size(), 1);
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(ActiveDoc()->GetTitle(), "email_1");
    EXPECT_FALSE(ActiveDoc()->IsModified());
    EXPECT_EQ(MenuTitles(), kMenu3);
    // At start-up the caption shows the program's version instead of the document's name.
    EXPECT_EQ(Frame()->windowTitle(), "Skarvel v1.2");
    EXPECT_TRUE(prompter.messages.empty());
    // The view holds the keyboard focus, so typing goes to the text at once.
    EXPECT_EQ(QApplication::focusWidget(), Frame()->ActiveView());
}

TEST_F(ShellTest, StartWithExistingFileShowsItAlone) {
    const QString path = WriteFile("letter one.txt", "Dear =E9\r\n");
    Start(path);  // a blank in the name: the whole command line is the path
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_EQ(ActiveDoc()->GetTitle(), "letter one.txt");
    // The file's bytes are kept exactly as read, the CRLF included.
    EXPECT_EQ(ActiveDoc()->Text()->bytes(), "Dear =E9\r\n");
}

TEST_F(ShellTest, StartWithMissingFileGivesOneMessageAndEmptyWindow) {
    const QString path = dir.filePath("no such file");
    Start(path);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].caption, "Zub Windows Application");
    // The message begins with the full path, then a line break, then the reason.
    EXPECT_TRUE(prompter.messages[0].text.startsWith(path + "\nCannot find this file."));
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(MenuTitles(), kMenu2);
    // With no document open, Save is disabled.
    EXPECT_FALSE(Frame()->Action(ID_FILE_SAVE)->isEnabled());
}

TEST_F(ShellTest, CaptionFollowsActiveDocumentAfterStartUp) {
    Start();
    EXPECT_EQ(Frame()->windowTitle(), "Skarvel v1.2");
    // Trace of the caption: New names email_2 in it; going back to the first window names email_1;
    // a maximized window leaves the bare program name; restoring it brings the name back.
    Frame()->Execute(ID_FILE_NEW);
    EXPECT_EQ(Frame()->windowTitle(), "Skarvel - email_2");
    Frame()->MdiArea()->activatePreviousSubWindow();
    EXPECT_EQ(Frame()->windowTitle(), "Skarvel - email_1");
    Frame()->MdiArea()->activeSubWindow()->showMaximized();
    // The maximize change reaches the caption through the event queue, so events are processed
    // before each check.
    QApplication::processEvents();
    EXPECT_EQ(Frame()->windowTitle(), "Skarvel");
    Frame()->MdiArea()->activeSubWindow()->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(Frame()->windowTitle(), "Skarvel - email_1");
}

TEST_F(ShellTest, SeveralWindowsOfOneDocumentAreNumbered) {
    Start();
    // A second window on the same document makes each window title carry ":1" and ":2".
    Frame()->Execute(ID_WINDOW_NEW);
    ASSERT_EQ(Windows().size(), 2);
    EXPECT_EQ(Windows()[0]->windowTitle(), "email_1:1");
    EXPECT_EQ(Windows()[1]->windowTitle(), "email_1:2");
    // The Window menu's list of windows is filled when it is about to show, so the signal is
    // emitted by hand before its actions are read.
    emit Frame()->WindowMenu()->aboutToShow();
    QStringList listed;
    for (QAction* a : Frame()->WindowMenu()->actions())
        if (a->text().startsWith('&') && a->text().contains(':')) listed << a->text();
    EXPECT_EQ(listed, (QStringList{"&1 email_1:1", "&2 email_1:2"}));
    Windows()[1]->close();
    QApplication::processEvents();
    ASSERT_EQ(Windows().size(), 1);
    // Once a single window is left, its title drops the number.
    EXPECT_EQ(Windows()[0]->windowTitle(), "email_1");
}

TEST_F(ShellTest, LastWindowClosedBringsBackMainMenu) {
    Start();
    Frame()->Execute(ID_FILE_CLOSE);
    QApplication::processEvents();
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(MenuTitles(), kMenu2);
    // Closing the last window also closes its document.
    EXPECT_TRUE(app->Docs().Documents().isEmpty());
    Frame()->Execute(ID_FILE_NEW);
    EXPECT_EQ(MenuTitles(), kMenu3);
    // Documents opened from files do not count; New goes on counting.
    EXPECT_EQ(ActiveDoc()->GetTitle(), "email_2");
}

TEST_F(ShellTest, ToolbarHasTwentyOneButtonsInTenGroups) {
    Start();
    // groups starts at 1 because separators only stand between groups: 9 separators give 10
    // groups.
    int buttons = 0, groups = 1;
    for (QAction* a : Frame()->ToolBar()->actions()) {
        if (a->isSeparator())
            ++groups;
        else
            ++buttons;
    }
    EXPECT_EQ(buttons, 21);
    EXPECT_EQ(groups, 10);
    // Every button has its picture.
    for (QAction* a : Frame()->ToolBar()->actions()) {
        if (!a->isSeparator()) {
            // The status tip names the button whose picture is missing in the failure message.
            EXPECT_FALSE(a->icon().pixmap(16, 16).isNull()) << a->statusTip().toStdString();
        }
    }
}

TEST_F(ShellTest, StatusBarShowsPromptThenIdleText) {
    Start();
    QLabel* pane = Frame()->MessagePane();
    EXPECT_EQ(pane->text(), "For Help, press F1");
    QStatusTipEvent tip(Frame()->Action(ID_RESELECT)->statusTip());
    QApplication::sendEvent(Frame(), &tip);
    EXPECT_EQ(pane->text(),
              "Reselect selection for accurate display of multibyte fonts during selection ");
    // An empty tip brings back the idle prompt.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(Frame(), &none);
    EXPECT_EQ(pane->text(), "For Help, press F1");
}

TEST_F(ShellTest, RecentFileEntriesAndPlaceholder) {
    Start();
    QAction* first = Frame()->Action(ID_FILE_MRU_FILE1);
    // While the list is empty the first entry is a disabled placeholder.
    EXPECT_EQ(first->text(), "Recent File");
    EXPECT_FALSE(first->isEnabled());
    const QString a = WriteFile("a&b.txt", "x");
    ASSERT_NE(app->OpenDocumentFile(a), nullptr);
    // Menu texts and their enabled state are refreshed only by UpdateCommandUI, so it is called
    // before they are checked.
    Frame()->UpdateCommandUI();
    // Ampersands in a name are doubled so the menu shows them.
    EXPECT_TRUE(first->text().startsWith("&1 ")) << first->text().toStdString();
    EXPECT_TRUE(first->text().endsWith("a&&b.txt"));
    EXPECT_TRUE(first->isEnabled());
}

TEST_F(ShellTest, ThreeDroppedFilesOpenThreeWindows) {
    QList<QUrl> urls;
    for (const char* n : {"one", "two", "three"}) urls << QUrl::fromLocalFile(WriteFile(n, n));
    // The list becomes one, gone, two, three: the missing file brings one message, the other three
    // still open, and the last one opened, "three", ends active.
    urls.insert(1, QUrl::fromLocalFile(dir.filePath("gone")));  // reported, the rest still open
    QMimeData mime;
    mime.setUrls(urls);
    // Onto the empty main window, and onto a document window's text.
    for (bool ontoText : {false, true}) {
        SCOPED_TRACE(ontoText ? "onto text" : "onto main window");
        // For the main-window case, starting with a missing file leaves no document window open;
        // its start-up message is cleared on the next line so only the drop's message is counted.
        Start(ontoText ? QString() : dir.filePath("missing"));
        prompter.messages.clear();
        const int before = Windows().size();
        QWidget* target = ontoText ? Frame()->ActiveView()->viewport() : Frame();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // The drag-enter has to be accepted, since a real drag delivers no drop to a target that
        // refused it.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        EXPECT_EQ(Windows().size(), before + 3);
        EXPECT_EQ(prompter.messages.size(), 1u);
        EXPECT_EQ(ActiveDoc()->GetTitle(), "three");
        Frame()->close();
        // The frame is closed and the application torn down so the next pass starts from a fresh
        // one.
        app.reset();
    }
}

TEST_F(ShellTest, EditButtonsFollowTheSelection) {
    Start();
    CZubView* view = Frame()->ActiveView();
    view->insertBytes("some text");
    // An empty selection at 0 must disable Cut and Copy; selecting 0 to 4 ("some") enables them.
    view->setSelection(0, 0);
    QApplication::processEvents();
    EXPECT_FALSE(Frame()->Action(ID_EDIT_CUT)->isEnabled());
    EXPECT_FALSE(Frame()->Action(ID_EDIT_COPY)->isEnabled());
    view->setSelection(0, 4);
    QApplication::processEvents();
    EXPECT_TRUE(Frame()->Action(ID_EDIT_CUT)->isEnabled());
    EXPECT_TRUE(Frame()->Action(ID_EDIT_COPY)->isEnabled());
    // Cut through the command, then Undo through its key's command.
    Frame()->Execute(ID_EDIT_CUT);
    // Cutting "some" leaves " text"; Undo restores the whole string.
    EXPECT_EQ(ActiveDoc()->Text()->bytes(), " text");
    Frame()->Execute(ID_EDIT_UNDO);
    EXPECT_EQ(ActiveDoc()->Text()->bytes(), "some text");
}

TEST_F(ShellTest, ToggleToolbarAndStatusBar) {
    Start();
    QAction* tb = Frame()->Action(ID_VIEW_TOOLBAR);
    Frame()->UpdateCommandUI();
    EXPECT_TRUE(tb->isChecked());
    Frame()->Execute(ID_VIEW_TOOLBAR);
    // The checked state of the toolbar command is refreshed only through UpdateCommandUI.
    Frame()->UpdateCommandUI();
    EXPECT_TRUE(Frame()->ToolBar()->isHidden());
    EXPECT_FALSE(tb->isChecked());
    Frame()->Execute(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(Frame()->statusBar()->isHidden());
}

TEST_F(ShellTest, HelpCommandsShowOurPages) {
    struct Case {
        bool withDocument;
        int id;
        const char* page;
    };
    // The order matters: once the documents are closed for a case without one, they stay closed
    // for the cases after it, so every case that needs a document comes first.
    const Case cases[] = {
        {true, ID_HELP_INDEX, "index.html"},  {true, ID_HELP_USING, "using.html"},
        {true, ID_HELP, "index.html"},         // F1 in a document window: contents
        {false, ID_HELP, "mainwindow.html"},   // F1 with none: the main window's page
        {false, ID_HELP_INDEX, "index.html"},  // the toolbar's Help button works without one
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        if (!c.withDocument) {
            // Each open document is closed directly, and the event loop then removes its windows.
            for (Document* d : app->Docs().Documents()) d->OnCloseDocument();
            QApplication::processEvents();
        }
        Frame()->Execute(c.id);
        auto* help = Frame()->findChild<HelpWindow*>();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->Browser()->source().fileName(), c.page);
        // Text in the browser shows that the page was actually loaded, not only that its address
        // was set.
        EXPECT_FALSE(help->Browser()->toPlainText().isEmpty());
    }
}

TEST_F(ShellTest, LockIndicatorsFollowTheKeys) {
    Start();
    QLabel* caps = Frame()->Indicator(ID_INDICATOR_CAPS);
    QLabel* num = Frame()->Indicator(ID_INDICATOR_NUM);
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(caps->text(), "");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_CapsLock, Qt::NoModifier);
    // Sending Caps Lock to the frame toggles the CAP pane only; NUM stays blank, and a second
    // press clears CAP again.
    QApplication::sendEvent(Frame(), &press);
    EXPECT_EQ(caps->text(), "CAP");
    EXPECT_EQ(num->text(), "");
    QApplication::sendEvent(Frame(), &press);
    EXPECT_EQ(caps->text(), "");
}

TEST_F(ShellTest, PreviewPageCountIsKeptInTheProfile) {
    Start();
    // The page count starts at 0 before any preview has been shown.
    ASSERT_EQ(app->PreviewPages(), 0);
    Frame()->Execute(ID_FILE_PRINT_PREVIEW);
    auto* preview = Frame()->findChild<PrintPreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    preview->OnNumPages();
    // OnNumPages switches how many pages the preview shows, and the application keeps that count.
    EXPECT_EQ(app->PreviewPages(), preview->PagesShown());
    preview->close();
    // The profile file is read only after the frame is closed, and it must then hold 2 pages.
    Frame()->close();
    Profile p(ProfilePath());
    p.Load();
    EXPECT_EQ(p.GetInt("Settings", "PreviewPages", 0), 2);
}

}  // namespace
}  // namespace skarvel::test

SKARVEL_GUI_TEST_MAIN()
