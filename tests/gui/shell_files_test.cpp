// Documents and their files through the real main window: open, save, the
// save question, the recent-file list and the profile.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QProcess>
#include <QUrl>

#include "ShellFixture.h"
#include "framework/FilePath.h"
#include "framework/Profile.h"

namespace skarvel::test {
namespace {

// Every byte value from 0 to 255 once, then an escape-sequence run and the line ends CR LF, LF, LF
// and a lone CR, so the test can tell whether open or save rewrites any byte or line end.
QByteArray AllBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b += static_cast<char>(i);
    b += "\x1b$B$3$s\x1b(B\r\nline\r\n\n\r";
    return b;
}

// The file is saved over itself with no edit; it must come back identical, with no message and the
// document clean again.
TEST_F(ShellTest, EveryByteSurvivesOpenAndSave) {
    const QString path = WriteFile("bytes.bin", AllBytes());
    Start(path);
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(QByteArray::fromStdString(ActiveDoc()->Text()->bytes()), AllBytes());
    // Nothing was edited, so the flag is set by hand; the save must clear it.
    ActiveDoc()->SetModifiedFlag(true);
    Frame()->Execute(ID_FILE_SAVE);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(ActiveDoc()->IsModified());
    EXPECT_EQ(ReadFile(path), AllBytes());
}

// Every byte of a file name survives the trip into the editor's QString paths
// and back, and the user sees the bytes that are not UTF-8 escaped.
TEST(FilePathTest, NamesKeepTheirBytes) {
    // Each case pairs the bytes a file name has on disk with what the user is shown for it.
    struct Case {
        QByteArray native;
        QString shown;
    };
    // Valid UTF-8 shows as characters and each other byte as \xHH. A valid character followed by a
    // stray byte keeps the character and escapes only the stray byte. The malformed runs in the
    // fifth and sixth cases are escaped byte by byte, even where they begin like a multi-byte
    // lead.
    const Case cases[] = {
        {"plain/caf\xc3\xa9.txt", QString::fromUtf8("plain/caf\xc3\xa9.txt")},
        {"\xff\xfe", "\\xFF\\xFE"},
        {"caf\xe9 x", "caf\\xE9 x"},
        {"\xf0\x9f\x98\x80\xff", QString::fromUtf8("\xf0\x9f\x98\x80") + "\\xFF"},
        {"\xc0\x80|\xed\xb2\x80|\xe3\x81", "\\xC0\\x80|\\xED\\xB2\\x80|\\xE3\\x81"},
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    };
    // Both directions are checked: the native bytes must survive PathFromNative and NativePath
    // unchanged, and ShownPath gives the escaped form.
    for (const Case& c : cases) {
        const QString path = PathFromNative(c.native);
        EXPECT_EQ(NativePath(path), c.native) << c.native.toHex().toStdString();
        EXPECT_EQ(ShownPath(path), c.shown) << c.native.toHex().toStdString();
    }
}

// Shorthand so comparisons against raw byte names read plainly.
QByteArray Native(const QString& path) { return NativePath(path); }

// Lists a folder through readdir, so it sees the names' bytes as they stand on disk. It skips "."
// and "..", shows each name escaped, and sorts the result. An unreadable folder gives an empty
// list.
QStringList NamesIn(const QByteArray& dir) {
    QStringList names;
    if (DIR* d = ::opendir(dir.constData())) {
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names << ShownPath(PathFromNative(e->d_name));
        ::closedir(d);
    }
    names.sort();
    return names;
}

// A name that is not UTF-8, given on the command line in two arguments: the
// file opens, is edited and saved under its own name, and the recent-file list
// shows it escaped and reopens it, also after a round trip through the profile.
TEST_F(ShellTest, FileNameThatIsNotUtf8OpensSavesAndReopens) {
    // The folder and file are made with POSIX calls on raw bytes, so no QString conversion touches
    // the name before the editor sees it.
    const QByteArray folder = Native(dir.filePath("files"));
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    // The name holds a Latin-1 byte, a space and two bytes that are not UTF-8.
    const QByteArray native = folder + "/caf\xe9 \xff\xfe.txt";
    {
        // O_EXCL makes the open fail if the name already exists, so the file is new and holds
        // exactly "mail".
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "mail", 4), 4);
        ::close(fd);
    }
    // Relative to the current folder, as typed in a shell.
    const QString cwd = QDir::currentPath();
    // The arguments below are relative, so they resolve against this folder; the old one is kept
    // in cwd and restored later.
    QDir::setCurrent(dir.filePath("files"));
    // The space in the name splits it into two arguments, as an unquoted shell line would. The
    // test expects CommandLinePath to give back the one file.
    const char* argv[] = {"skarvel", "caf\xe9", "\xff\xfe.txt"};
    Start(CZubApp::CommandLinePath(3, argv));
    // The streamed message reads messages[0] only when the assertion fails, that is, only when
    // there is one.
    ASSERT_TRUE(prompter.messages.empty()) << prompter.messages[0].text.toStdString();
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(ActiveDoc()->Text()->bytes(), "mail");
    EXPECT_EQ(ActiveDoc()->GetTitle(), "caf\\xE9 \\xFF\\xFE.txt");
    ASSERT_EQ(Windows().size(), 1);
    EXPECT_EQ(Windows()[0]->windowTitle(), "caf\\xE9 \\xFF\\xFE.txt");

    // Inserts at offset 4 without removing anything, so a byte that is not UTF-8 reaches the
    // contents as well as the name.
    ActiveDoc()->Text()->replace(4, 0, " edited\xff");
    Frame()->Execute(ID_FILE_SAVE);
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_FALSE(ActiveDoc()->IsModified());
    const QString path = ActiveDoc()->GetPathName();
    // The save must reuse the exact native name. The folder listing proves no second file appeared
    // under a converted name.
    EXPECT_EQ(Native(path), native);
    EXPECT_EQ(NamesIn(folder), QStringList{"caf\\xE9 \\xFF\\xFE.txt"});
    {
        const int fd = ::open(native.constData(), O_RDONLY);
        char buf[64];
        // A failed read gives a negative count, which is clamped to 0 so the QByteArray length
        // stays valid.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        EXPECT_EQ(QByteArray(buf, static_cast<int>(std::max<ssize_t>(n, 0))), "mail edited\xff");
    }

    // In the current folder the menu shows the name alone, elsewhere the whole path.
    EXPECT_EQ(app->Docs().RecentFiles()[0], path);
    // "&1 " is the menu accelerator prefix. Only the name follows because the file lies in the
    // current folder.
    EXPECT_EQ(Frame()->Action(ID_FILE_MRU_FILE1)->text(), "&1 caf\\xE9 \\xFF\\xFE.txt");
    // The old folder is restored before the restart, so the reopened menu must show the whole
    // escaped path computed here.
    QDir::setCurrent(cwd);
    const QString shown = ShownPath(path);
    // Closing, destroying the app and running pending events come before the profile is read, so
    // the file checked below is the one the app left.
    Frame()->close();
    app.reset();
    QApplication::processEvents();
    // The profile holds the name's own bytes.
    EXPECT_TRUE(ReadFile(ProfilePath()).contains("File1=" + native));

    // A start with no file takes the recent list from the profile written above.
    Start();
    EXPECT_EQ(app->Docs().RecentFiles()[0], path);
    EXPECT_EQ(Frame()->Action(ID_FILE_MRU_FILE1)->text(), "&1 " + shown);
    EXPECT_TRUE(shown.endsWith("/files/caf\\xE9 \\xFF\\xFE.txt")) << shown.toStdString();
    Frame()->Execute(ID_FILE_MRU_FILE1);
    EXPECT_TRUE(prompter.messages.empty());
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(Native(ActiveDoc()->GetPathName()), native);
    EXPECT_EQ(ActiveDoc()->Text()->bytes(), "mail edited\xff");

    // Dropped from a file manager: the URL percent-encodes the same bytes.
    Frame()->Execute(ID_FILE_CLOSE);
    // The URL percent-encodes every byte but "/", as a file manager's drop would, and must resolve
    // to the same native name.
    Frame()->OpenDroppedFiles({QUrl::fromEncoded("file://" + native.toPercentEncoding("/"))});
    EXPECT_TRUE(prompter.messages.empty());
    ASSERT_NE(ActiveDoc(), nullptr);
    EXPECT_EQ(Native(ActiveDoc()->GetPathName()), native);
}

// The limit is checked on both sides: 65534 bytes open, 65535 are refused, and an empty file opens
// with length 0.
TEST_F(ShellTest, SizeLimitAndEmptyFile) {
    struct Case {
        const char* name;
        int size;
        bool opens;
    };
    const Case cases[] = {{"empty", 0, true}, {"max", 65534, true}, {"over", 65535, false}};
    // The start-up messages are cleared, so the single message counted at the end is the size
    // refusal.
    Start(dir.filePath("none"));
    prompter.messages.clear();
    for (const Case& c : cases) {
        const QString path = WriteFile(c.name, QByteArray(c.size, 'a'));
        Document* d = app->OpenDocumentFile(path);
        EXPECT_EQ(d != nullptr, c.opens) << c.name;
        if (d) {
            EXPECT_EQ(d->GetTitle(), c.name);
            EXPECT_EQ(static_cast<CZubDoc*>(d)->Text()->length(), c.size);
        }
    }
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "The file is too large to open.");
    EXPECT_EQ(Windows().size(), 2);
}

// Opening a file that is already open switches to its window instead of adding a third.
TEST_F(ShellTest, ReopeningAnOpenFileActivatesIt) {
    const QString path = WriteFile("twice.txt", "abc");
    Start(path);
    Frame()->Execute(ID_FILE_NEW);
    ASSERT_EQ(ActiveDoc()->GetTitle(), "email_1");
    ActiveDoc()->SetModifiedFlag(false);
    // The same file by another spelling of its path.
    const QString other = dir.path() + "/./sub/../twice.txt";
    // "sub" is created so the path's detour through it names a folder that exists.
    QDir(dir.path()).mkdir("sub");
    prompter.openNames.push_back(other);
    Frame()->Execute(ID_FILE_OPEN);
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_EQ(ActiveDoc()->GetTitle(), "twice.txt");
}

TEST_F(ShellTest, CloseWithChangesAsksAndCancelKeepsIt) {
    Start();
    ActiveDoc()->Text()->replace(0, 0, "typed");
    ASSERT_TRUE(ActiveDoc()->IsModified());
    // The prompter gives its answers in order, one for each question.
    prompter.answers = {MsgResult::Cancel};
    Frame()->Execute(ID_FILE_CLOSE);
    QApplication::processEvents();
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Save Changes to email_1?");
    // The caption is checked along with the text, since both reach the user.
    EXPECT_EQ(prompter.messages[0].caption, "Zub Windows Application");
    EXPECT_EQ(Windows().size(), 1);
    // Closing the window itself asks the same; No discards.
    prompter.answers = {MsgResult::No};
    Windows()[0]->close();
    QApplication::processEvents();
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(Windows().isEmpty());
}

// Save on a document without a file turns into Save As, proposing its title as the name. Both
// window title and recent list then follow the chosen file.
TEST_F(ShellTest, SaveNewDocumentProposesTitleAndTakesName) {
    Start();
    ActiveDoc()->Text()->replace(0, 0, "hello");
    const QString target = dir.filePath("saved");
    prompter.saveNames.push_back(target);
    Frame()->Execute(ID_FILE_SAVE);
    ASSERT_EQ(prompter.proposedNames.size(), 1u);
    EXPECT_EQ(prompter.proposedNames[0], "email_1");
    EXPECT_EQ(ReadFile(target), "hello");
    EXPECT_EQ(ActiveDoc()->GetTitle(), "saved");
    EXPECT_EQ(Frame()->windowTitle(), "Skarvel - saved");
    EXPECT_EQ(app->Docs().RecentFiles()[0], target);
}

// After the file is made read-only or removed behind the editor's back, Save asks for a name and
// proposes the old path. The copy then becomes the document's path.
TEST_F(ShellTest, SaveOnUnwritableOrVanishedFileAsksForNewName) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
    };
    const Case cases[] = {
        {"read-only", [](const QString& p) { ::chmod(QFile::encodeName(p).constData(), 0444); }},
        {"deleted", [](const QString& p) { QFile::remove(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root may write any file; the read-only case needs an ordinary user.
        if (geteuid() == 0 && std::string(c.name) == "read-only") continue;
        const QString path = WriteFile(QString(c.name) + ".txt", "old");
        const QString copy = dir.filePath(QString(c.name) + "-copy.txt");
        Start(path);
        c.spoil(path);
        ActiveDoc()->Text()->replace(0, 3, "new");
        prompter.proposedNames.clear();
        prompter.saveNames.push_back(copy);
        Frame()->Execute(ID_FILE_SAVE);
        ASSERT_EQ(prompter.proposedNames.size(), 1u);
        EXPECT_EQ(prompter.proposedNames[0], path);
        EXPECT_EQ(ReadFile(copy), "new");
        EXPECT_EQ(ActiveDoc()->GetPathName(), copy);
        // Each case starts its own app, so the next Start begins clean.
        Frame()->close();
        app.reset();
    }
}

// Save As into a folder that does not exist reports once and leaves the document modified, on its
// old path, with the old file untouched.
TEST_F(ShellTest, FailedSaveKeepsDocumentModifiedAndFileIntact) {
    const QString path = WriteFile("keep.txt", "original");
    Start(path);
    ActiveDoc()->Text()->replace(0, 8, "changed");
    // Save As into a directory that does not exist.
    prompter.saveNames.push_back(dir.filePath("nodir/keep.txt"));
    Frame()->Execute(ID_FILE_SAVE_AS);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(ActiveDoc()->IsModified());
    EXPECT_EQ(ActiveDoc()->GetPathName(), path);
    EXPECT_EQ(ReadFile(path), "original");
}

// A view deleted by anyone, not only by closing its frame, leaves its
// document at once; the last one takes the document with it.
TEST_F(ShellTest, ViewDeletedOutsideCloseLeavesItsDocument) {
    const QString path = WriteFile("gone.txt", "text");
    Start(path);
    Frame()->Execute(ID_WINDOW_NEW);
    ASSERT_EQ(Windows().size(), 2);
    Document* doc = ActiveDoc();
    // The second window is deleted directly, not closed. The document must drop it at once and
    // keep one view.
    delete Windows()[1];
    EXPECT_EQ(doc->Views().size(), 1);
    EXPECT_EQ(Windows()[0]->windowTitle(), "gone.txt");
    // Deleting the last view ends the document, so it is no longer found open and a fresh open
    // makes one new window.
    delete Windows()[0];
    QApplication::processEvents();
    EXPECT_TRUE(app->Docs().Documents().isEmpty());
    EXPECT_EQ(app->Docs().FindOpenDocument(path), nullptr);
    ASSERT_NE(app->OpenDocumentFile(path), nullptr);
    EXPECT_EQ(Windows().size(), 1);
}

TEST_F(ShellTest, SecondWindowSharesTheTextAndSavesIt) {
    const QString path = WriteFile("shared.txt", "first");
    Start(path);
    Frame()->Execute(ID_WINDOW_NEW);
    ASSERT_EQ(Windows().size(), 2);
    // The second window's widget is its view; the cast fails if it is some other widget.
    auto* second = qobject_cast<CZubView*>(Windows()[1]->widget());
    ASSERT_NE(second, nullptr);
    // It shows the document's text, not an empty control.
    EXPECT_EQ(second->document()->bytes(), "first");
    // The edit goes through the second view at offset 5, the end of "first", and Save writes it,
    // so both windows share one document.
    second->setSelection(5, 5);
    second->insertBytes(" and second");
    EXPECT_TRUE(ActiveDoc()->IsModified());
    Frame()->Execute(ID_FILE_SAVE);
    EXPECT_EQ(ReadFile(path), "first and second");
    // Closing one of two windows asks nothing.
    ActiveDoc()->Text()->replace(0, 0, "!");
    Windows()[1]->close();
    QApplication::processEvents();
    EXPECT_TRUE(prompter.messages.empty());
    EXPECT_EQ(Windows().size(), 1);
}

TEST_F(ShellTest, FiveFilesLeaveFourInListAndProfile) {
    Start();
    QStringList paths;
    for (int i = 1; i <= 5; ++i) {
        paths << WriteFile(QString("f%1.txt").arg(i), "x");
        ASSERT_NE(app->OpenDocumentFile(paths.last()), nullptr);
    }
    // Five files were opened, yet the list keeps four, newest first, so f1 has dropped out.
    const QStringList expected = {paths[4], paths[3], paths[2], paths[1]};
    EXPECT_EQ(app->Docs().RecentFiles().Entries(), expected);
    // Shown without the directory when it is the current one.
    QDir::setCurrent(dir.path());
    // Changing the current folder alone does not redraw the menu; the new document and a re-add to
    // the list make it show "f5.txt" without its folder.
    Frame()->Execute(ID_FILE_NEW);  // any change refreshes the menu
    app->Docs().AddToRecentFileList(paths[4]);
    EXPECT_EQ(Frame()->Action(ID_FILE_MRU_FILE1)->text(), "&1 f5.txt");
    Frame()->close();
    Profile p(ProfilePath());
    p.Load();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.GetString("Recent File List", QString("File%1").arg(i + 1)), expected[i]);
    // A setting never changed is not written to the profile.
    EXPECT_EQ(p.GetString("Settings", "PreviewPages", "absent"), "absent");
}

// A recent entry whose file is gone gives one message on opening and stays in the list. The same
// profile's PreviewPages reaches the app.
TEST_F(ShellTest, RecentEntryStaysWhenFileIsGone) {
    const QString path = WriteFile("brief.txt", "x");
    {
        Profile p(ProfilePath());
        p.WriteString("Recent File List", "File1", path);
        p.WriteString("Settings", "PreviewPages", "2");
        ASSERT_TRUE(p.Save());
    }
    QFile::remove(path);
    Start();
    Frame()->Execute(ID_FILE_MRU_FILE1);
    EXPECT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(app->Docs().RecentFiles()[0], path);
    EXPECT_EQ(app->PreviewPages(), 2);
}

TEST_F(ShellTest, ExitAsksForEveryModifiedDocumentAndCancelStops) {
    Start();
    Frame()->Execute(ID_FILE_NEW);
    for (Document* d : app->Docs().Documents()) d->SetModifiedFlag(true);
    // "No" answers the first document and "Cancel" the second; Cancel stops the exit, leaving both
    // windows and writing no profile.
    prompter.answers = {MsgResult::No, MsgResult::Cancel};
    Frame()->Execute(ID_APP_EXIT);
    QApplication::processEvents();
    EXPECT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_FALSE(QFile::exists(ProfilePath()));
}

TEST_F(ShellTest, BadProfilesNeverStopStartUp) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"garbage",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             // The length is given, so the leading zero byte does not end the data.
             f.write(QByteArray("\x00\xff[Recent File List\nFile1\n=x\n[]\n", 30));
         }},
        {"directory", [](const QString& p) { QDir().mkpath(p); }},
        {"fifo", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is wiped for each case, so only the bad profile of that case is there.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        c.make(ProfilePath());
        Start();
        EXPECT_EQ(Windows().size(), 1);
        EXPECT_TRUE(app->Docs().RecentFiles().Entries().isEmpty());
        Frame()->close();
        app.reset();
    }
}

TEST_F(ShellTest, PrintCommandPrintsTheTextToPdf) {
    // QProcess::execute returns a negative value when the program cannot be started; without
    // pdftotext the output cannot be checked.
    if (QProcess::execute("pdftotext", {"-v"}) < 0) GTEST_SKIP() << "pdftotext missing";
    const QString path = WriteFile("note.txt", "Kind regards from Oslo\r\n");
    Start(path);
    // The prompter answers the print dialog with this PDF file as output.
    prompter.pdfOutput = dir.filePath("note.pdf");
    Frame()->Execute(ID_FILE_PRINT);
    EXPECT_TRUE(prompter.messages.empty());
    QProcess p;
    p.start("pdftotext", {prompter.pdfOutput, "-"});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_TRUE(p.readAllStandardOutput().contains("Kind regards from Oslo"));
}

}  // namespace
}  // namespace skarvel::test

// Expands to the main function shared by the GUI tests.
SKARVEL_GUI_TEST_MAIN()
