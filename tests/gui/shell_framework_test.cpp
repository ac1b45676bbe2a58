// The profile file and the recent-file list on their own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "framework/DialogUnits.h"
#include "framework/Profile.h"
#include "framework/Prompt.h"
#include "framework/RecentFileList.h"

namespace skarvel {
namespace {

// Parse takes CRLF and LF line ends alike, and section and key names match without regard to case
// ("recent file list" against "Recent File List", "file1" against "File1"); the two malformed
// lines must not stop the later sections from being read.
TEST(Profile, ReadsWhatMakesSenseAndKeepsTheRest) {
    Profile p;
    p.Parse(
        "; written by hand\r\n"
        "[recent file list]\r\n"
        "File1 = /home/u/a.txt\r\n"
        "no equals sign here\r\n"
        "=orphan value\r\n"
        "[Settings]\n"
        "PreviewPages=two\n"
        "[Other]\n"
        "Kept=yes\n");
    EXPECT_EQ(p.GetString("Recent File List", "file1"), "/home/u/a.txt");
    EXPECT_EQ(p.GetString("Recent File List", "File2"), "");
    EXPECT_EQ(p.GetInt("Settings", "PreviewPages", 0), 0);  // not a number: the default
    p.WriteString("Recent File List", "File1", "/b");
    // The line breaks inside this value are the point: written out raw, they would end File2's
    // line and open a section of their own.
    p.WriteString("Recent File List", "File2", "/c\n[Evil]\nx=1");
    p.WriteInt("Settings", "PreviewPages", 2);
    Profile back;
    // A fresh Profile reads the serialized text, so every check below sees only what Serialize
    // actually keeps, including the untouched Other section.
    back.Parse(p.Serialize());
    EXPECT_EQ(back.GetString("Recent File List", "File1"), "/b");
    EXPECT_EQ(back.GetString("Evil", "x", "none"), "none");  // a value cannot forge a section
    EXPECT_EQ(back.GetInt("Settings", "PreviewPages", 0), 2);
    EXPECT_EQ(back.GetString("Other", "Kept"), "yes");
    // The comment line survives and its CRLF comes back as a bare "\n", so Serialize writes LF
    // line ends whatever the input used.
    EXPECT_TRUE(p.Serialize().startsWith("; written by hand\n"));
}

TEST(Profile, SaveReplacesFileAndCreatesDirectory) {
    QTemporaryDir dir;
    // The cfg folder does not exist yet inside the temporary directory, so Save has to create it.
    const QString path = dir.filePath("cfg/skarvel.ini");
    Profile p(path);
    p.WriteString("Settings", "PreviewPages", "1");
    ASSERT_TRUE(p.Save());
    Profile q(path);
    // A second Profile on the same path proves the value came from the file on disk, not from p's
    // memory.
    q.Load();
    EXPECT_EQ(q.GetInt("Settings", "PreviewPages", 0), 1);
}

TEST(Profile, DefaultPathFollowsXdgConfigHome) {
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(Profile::DefaultPath("skarvel"), "/tmp/cfg/skarvel.ini");
    // qputenv changes the environment of the whole test process, which is why the variable is
    // unset again before the test ends.
    qputenv("XDG_CONFIG_HOME", "relative/dir");  // invalid: ignored
    EXPECT_TRUE(Profile::DefaultPath("skarvel").endsWith("/.config/skarvel.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(Profile::DefaultPath("skarvel").endsWith("/.config/skarvel.ini"));
}

TEST(RecentFileList, MostRecentFirstWithoutRepeats) {
    RecentFileList list("Recent File List", "File%1", 4);
    // Trace with a limit of 4: a; b a; c b a; b c a (the repeat moves to the front); d b c a; e d
    // b c, where "/a" falls off the end.
    for (const char* p : {"/a", "/b", "/c", "/b", "/d", "/e"}) list.Add(p);
    EXPECT_EQ(list.Entries(), (QStringList{"/e", "/d", "/b", "/c"}));
    // The second argument is a directory: "/e" lies in "/" and shows as its bare name, "/d" is
    // outside "/elsewhere" and keeps its full path; mnemonics count from &1.
    EXPECT_EQ(list.GetDisplayName(0, "/"), "&1 e");
    EXPECT_EQ(list.GetDisplayName(1, "/elsewhere"), "&2 /d");
    Profile p;
    list.WriteList(p);
    // ReadList finds the keys only because this list uses the same section name and "File%1" key
    // pattern as the one that wrote them.
    RecentFileList back("Recent File List", "File%1", 4);
    back.ReadList(p);
    EXPECT_EQ(back.Entries(), list.Entries());
}

TEST(DialogUnits, ScaleWithTheFont) {
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const DialogUnits a(small), b(large);
    // Doubling the font's pixel size must give more pixels for the same dialog units in both
    // directions.
    EXPECT_GT(b.X(219), a.X(219));
    EXPECT_GT(b.Y(106), a.Y(106));
    EXPECT_EQ(a.Y(8), a.BaseY());  // eight vertical units are one line
}

TEST(MessageBox, WideEnoughForItsCaption) {
    // The title bar does not widen a box by itself: a short message would cut
    // the program's name for messages down to "Zub Wind...".
    const QString caption = QStringLiteral("Zub Windows Application");
    for (const char* text : {"Failed to open document.", "OK?"}) {
        int width = 0;
        // MessageBox blocks in its own event loop until the box closes, so this zero-delay timer
        // is what runs inside it: it records the box's width and closes it so the test can go on.
        QTimer::singleShot(0, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                width = box->width();
                box->close();
            }
        });
        DialogPrompter().MessageBox(nullptr, caption, QString::fromLatin1(text), MsgButtons::Ok,
                                    MsgIcon::Exclamation);
        QFont bold = QApplication::font();
        bold.setBold(true);
        EXPECT_GT(width, QFontMetrics(bold).horizontalAdvance(caption) + 80) << text;
    }
}

}  // namespace
}  // namespace skarvel

int main(int argc, char** argv) {
    // The QApplication must exist before any test builds a widget or reads the application font.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
