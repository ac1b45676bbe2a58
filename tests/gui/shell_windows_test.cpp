// Document windows as a desktop user handles them: where new ones appear,
// the keys that close one, and the file dialog's columns.

#include <QFileDialog>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "ShellFixture.h"

namespace skarvel::test {
namespace {

class WindowsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Start();
        Frame()->resize(1000, 800);
        QApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods) {
        Frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        QTest::keyClick(Frame()->windowHandle(), key, mods);
        QApplication::processEvents();
    }
};

// Each new window stands a step down and right of the one before, so none
// hides another whole; near the far corner they start again at the top.
TEST_F(WindowsTest, NewWindowsCascade) {
    for (int i = 0; i < 12; ++i) Frame()->Execute(ID_FILE_NEW);
    const QList<QMdiSubWindow*> w = Frame()->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(w.size(), 13);
    const QRect area = Frame()->MdiArea()->viewport()->rect();
    bool wrapped = false;
    for (int i = 1; i < w.size(); ++i) {
        EXPECT_TRUE(area.contains(w[i]->geometry())) << i;
        const QPoint step = w[i]->pos() - w[i - 1]->pos();
        if (w[i]->pos() == QPoint(0, 0)) {
            wrapped = true;
            continue;
        }
        EXPECT_GT(step.x(), 10) << i;
        EXPECT_EQ(step.x(), step.y()) << i;
    }
    EXPECT_TRUE(wrapped);
}

// Ctrl+W and Ctrl+F4 close the active window only; the document asks to be
// saved when its last window goes.
TEST_F(WindowsTest, CtrlWAndCtrlF4CloseTheActiveWindow) {
    Frame()->Execute(ID_WINDOW_NEW);
    ASSERT_EQ(Windows().size(), 2);
    ActiveDoc()->SetModifiedFlag(true);
    Key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_TRUE(prompter.messages.empty());
    prompter.answers.push_back(MsgResult::Cancel);
    Key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(Windows().size(), 1);
    ActiveDoc()->SetModifiedFlag(false);
    Key(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(Windows().isEmpty());
}

// No column of the file dialog cuts what it shows, a size least of all, even
// with the larger fonts of many desktops.
TEST(FileDialog, ColumnsShowTheirEntriesWhole) {
    const QFont before = QApplication::font();
    QFont large = before;
    large.setPointSize(14);
    QApplication::setFont(large);
    struct Restore {
        QFont font;
        ~Restore() { QApplication::setFont(font); }
    } restore{before};
    QTemporaryDir dir;
    QFile f(dir.filePath("a long name for a mail message.eml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(70 * 1024 + 123, 'x'));
    f.close();
    QFileDialog dlg(nullptr, "File Open", dir.path(), "All Files (*.*)");
    PrepareFileDialog(dlg);
    dlg.show();
    auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(tree->rootIndex()) == 1; }));
    QApplication::processEvents();
    const QModelIndex row = tree->model()->index(0, 0, tree->rootIndex());
    // Size, type and date whole: what the view needs for each entry, against
    // what its column gives. The name has the rest.
    for (int c = 1; c < 4; ++c) {
        const QModelIndex cell = row.siblingAtColumn(c);
        const QString text = cell.data().toString();
        ASSERT_FALSE(text.isEmpty()) << c;
        EXPECT_GE(tree->header()->sectionSize(c), tree->sizeHintForIndex(cell).width())
            << text.toStdString();
    }
}

}  // namespace
}  // namespace skarvel::test

SKARVEL_GUI_TEST_MAIN()
