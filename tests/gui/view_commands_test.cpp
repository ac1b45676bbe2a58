// The document view's commands driven through the real menus: repairs and
// where they leave the selection, the options with their check marks, the
// enabled states, the font, Find and Replace.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "ShellFixture.h"
#include "diagnose/CAutoRepairDlg.h"
#include "framework/FindReplaceDlg.h"

namespace skarvel::test {
namespace {

using Path = std::vector<const char*>;

// Drives the document view's commands through the shell's real menus and dialogs, then checks the
// bytes, selection, check marks and enabled states they leave. ViewTest starts the shell with one
// window. Its Load puts bytes and a selection there and clears the modified flag; Item walks the
// menu bar one level at a time, firing each menu's aboutToShow so its items are updated; Choose
// triggers an item only if it is enabled. FindTest fills and clicks the Find/Replace dialog by
// object name. DamagedMessageTest opens files from disk instead. AutoRepairTest reads and answers
// the modal auto repair dialog from a zero-delay timer.
class ViewTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // Start opens the shell with a document window, so every ViewTest begins with an active
        // view; the assertion stops the test early if there is none.
        Start();
        ASSERT_NE(View(), nullptr);
    }
    void TearDown() override {
        // Clears the injected font chooser so a lambda that captured a finished test's locals is
        // not called later, and deletes any Find/Replace dialog still open so the next test does
        // not inherit its fields or target.
        CZubView::SetFontChooser({});
        if (FindReplaceDlg* d = FindReplaceDlg::Current()) delete d;
        ShellTest::TearDown();
    }

    // Null once every document window is closed, as the enabled-state and status-pane tests rely
    // on.
    CZubView* View() const { return Frame()->ActiveView(); }

    // Puts bytes and a selection in the active window, unmodified.
    void Load(const ByteString& bytes, Offset start = 0, Offset end = 0) {
        // The modified flag is cleared last, so each case starts unmodified whatever setting the
        // bytes and selection did; IsModified afterwards reflects only the command under test.
        ActiveDoc()->Text()->setBytes(bytes);
        View()->setSelection(start, end);
        ActiveDoc()->SetModifiedFlag(false);
    }
    ByteString Text() const { return ActiveDoc()->Text()->bytes(); }
    Selection Sel() const { return View()->selection(); }

    // The menu item at `path` ("&Repair", "&High bit", "&Set"), found as the
    // user finds it, after every menu on the way has been told it opens.
    QAction* Item(const Path& path) const {
        // Each path element is looked up only among the actions of the level reached so far, so
        // "&Repair" can name both the top menu and its submenu.
        QList<QAction*> actions = Frame()->menuBar()->actions();
        QAction* found = nullptr;
        for (const char* text : path) {
            found = nullptr;
            // No break: if two actions share a text, the last one wins.
            for (QAction* a : actions)
                if (a->text() == QString::fromUtf8(text)) found = a;
            if (!found) {
                ADD_FAILURE() << "no menu item " << text;
                return nullptr;
            }
            if (QMenu* m = found->menu()) {
                // Emitting aboutToShow lets the menu's update handlers set enabled and checked
                // states before they are read, just as opening the menu would.
                emit m->aboutToShow();
                actions = m->actions();
            }
        }
        return found;
    }
    // Chooses the item as a click would: only when it is enabled.
    void Choose(const Path& path) {
        // A failed assertion here ends only this helper; the calling test goes on.
        QAction* a = Item(path);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled()) << path.back();
        a->trigger();
        // Lets queued work started by the command run before the caller checks the text or
        // selection.
        QApplication::processEvents();
    }
};

const Path kSet = {"&Repair", "&High bit", "&Set"};
const Path kClear = {"&Repair", "&High bit", "&Clear"};
const Path kToggle = {"&Repair", "&High bit", "&Toggle"};
const Path kRot13 = {"&Repair", "&Encryption", "ROT13"};
const Path kHex = {"&Repair", "&Repair", "&Hex to char"};
const Path kJis = {"&Repair", "&Repair", "&JIS"};
const Path kEscape = {"&Repair", "&Insert", "&Escape"};
const Path kRecoverEuc = {"&Repair", "&Repair", "Recover stripped &EUC"};
const Path kRecoverSjis = {"&Repair", "&Repair", "Recover stripped &Shift-JIS"};
const Path kHold = {"&Options", "&Hold selection"};
const Path kHorz = {"&Options", "Scrollbars", "&Horizontal"};
const Path kVert = {"&Options", "Scrollbars", "&Vertical"};
const Path kFont = {"&Options", "Set &Font..."};
const Path kReselect = {"&Edit", "R&eselect\tCtrl+R"};
const Path kFind = {"&Edit", "&Find..."};
const Path kNewWindow = {"&Window", "&New Window"};
const Path kReplace = {"&Edit", "&Replace..."};

TEST_F(ViewTest, RepairsLeaveTheSelectionByHoldSelection) {
    struct Case {
        const char* name;
        Path command;
        ByteString text;
        Selection before;
        bool hold;
        ByteString after;
        Selection sel;
    };
    // A caret (start equals end) means the whole text. A held selection keeps its start and is
    // stretched or shrunk to the result: "x=41=42y" with {1,7} decodes 6 bytes into 2, so the
    // selection becomes {1,3}. When not held, a caret goes to the old start. A caret past the new
    // end goes to {0,0}: "ab=41" shrinks to 3 bytes, so a caret at 5 cannot stay. Set turns 'b'
    // (0x62) into 0xE2 and 'C' (0x43) into 0xC3.
    const Case cases[] = {
        {"set, held",
         kSet,
         "AbCd",
         {1, 3},
         true,
         "A\xE2\xC3"
         "d",
         {1, 3}},
        {"clear, not held", kClear, "\xC1\xE2\xC3", {0, 2}, false, "Ab\xC3", {0, 0}},
        {"toggle to the end",
         kToggle,
         "xA\xE2",
         {1, 3},
         true,
         "x\xC1"
         "b",
         {1, 3}},
        {"rot13 whole text", kRot13, "Hello, World 123", {4, 4}, true, "Uryyb, Jbeyq 123", {4, 4}},
        {"hex, held: the decoded bytes", kHex, "x=41=42y", {1, 7}, true, "xABy", {1, 3}},
        {"hex, not held", kHex, "x=41=42y", {1, 7}, false, "xABy", {1, 1}},
        {"hex, caret below new length", kHex, "ab=41", {1, 1}, true, "abA", {1, 1}},
        {"hex, caret at the end", kHex, "ab=41", {5, 5}, true, "abA", {0, 0}},
        {"jis, caret at the end, no change", kJis, "plain", {5, 5}, true, "plain", {0, 0}},
        {"jis, held: the longer result", kJis, "$B0!(B", {0, 6}, true, "\x1B$B0!\x1B(B", {0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hold selection belongs to the view and persists from case to case, so it is toggled only
        // when its current state differs from the one this case needs.
        if (View()->m_bHoldSelection != c.hold) Choose(kHold);
        Load(c.text, c.before.start, c.before.end);
        Choose(c.command);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Sel(), c.sel);
        // Every case expects the flag set, including the JIS case whose bytes come back unchanged.
        EXPECT_TRUE(ActiveDoc()->IsModified());
    }
}

TEST_F(ViewTest, InsertEscapeGoesInFrontOfTheSelection) {
    Load("");
    Choose(kEscape);
    EXPECT_EQ(Text(), "\x1B");
    EXPECT_EQ(Sel(), (Selection{1, 1}));
    EXPECT_TRUE(ActiveDoc()->IsModified());

    Load("$B0!", 0, 2);
    Choose(kEscape);
    EXPECT_EQ(Text(), "\x1B$B0!");
    EXPECT_EQ(Sel(), (Selection{0, 3}));
    Choose(kHold);
    Load("$B0!", 0, 2);
    Choose(kEscape);
    EXPECT_EQ(Sel(), (Selection{1, 1}));
}

TEST_F(ViewTest, ResultPastTheLimitChangesNothingAndSaysSo) {
    // Every "$B" gains an ESC; the full text cannot take them all.
    ByteString text;
    while (text.size() + 6 <= 65534) text += "$Bxx(B";
    Load(text);
    Choose(kJis);
    EXPECT_EQ(Text(), text);
    EXPECT_FALSE(ActiveDoc()->IsModified());
    // The refusal is reported in the message pane and names the limit.
    EXPECT_TRUE(Frame()->MessagePane()->text().contains("65534"));

    // A full text has no room for one more byte either.
    const ByteString full(65534, 'x');
    // At 65534 bytes even a single inserted escape would make 65535.
    Load(full, 3, 3);
    // Cleared so the next check sees only the message from this command, not the one left by the
    // JIS refusal.
    Frame()->MessagePane()->clear();
    Choose(kEscape);
    EXPECT_EQ(Text(), full);
    EXPECT_FALSE(ActiveDoc()->IsModified());
    EXPECT_TRUE(Frame()->MessagePane()->text().contains("65534"));
}

TEST_F(ViewTest, EnabledAndCheckedStates) {
    // Enabled for: a caret in text, a selection, an empty text.
    struct Row {
        Path item;
        bool caret, selection, empty;
    };
    // The columns follow the three states below: a caret at 1 in "abc", the selection {0,2} in
    // "abc", and an empty text. The high-bit commands, Reselect, Cut and Copy need a real
    // selection. Escape and the options stay available even on an empty text.
    const Row rows[] = {
        {kSet, false, true, false},
        {kClear, false, true, false},
        {kToggle, false, true, false},
        {kReselect, false, true, false},
        {kHex, true, true, false},
        {kJis, true, true, false},
        {kRot13, true, true, false},
        {{"&Repair", "&Analysis..."}, true, true, false},
        {{"&Repair", "&Repair", "&General..."}, true, true, false},
        {{"&Repair", "&Repair", "&S-JIS..."}, true, true, false},
        {{"&Repair", "&Repair", "&EUC..."}, true, true, false},
        {kRecoverEuc, true, true, false},
        {kRecoverSjis, true, true, false},
        {kEscape, true, true, true},
        {kFont, true, true, true},
        {kHold, true, true, true},
        {kHorz, true, true, true},
        {kVert, true, true, true},
        {{"&Edit", "Cu&t\tCtrl+X"}, false, true, false},
        {{"&Edit", "&Copy\tCtrl+C"}, false, true, false},
        {{"&Edit", "&Select All\tCtrl+A"}, true, true, false},
        {kFind, true, true, false},
        {kReplace, true, true, false},
    };
    const std::pair<const char*, Selection> states[] = {
        {"caret", {1, 1}}, {"selection", {0, 2}}, {"empty", {0, 0}}};
    for (int s = 0; s < 3; ++s) {
        // State 2 loads an empty text; states 0 and 1 load "abc".
        Load(s == 2 ? "" : "abc", states[s].second.start, states[s].second.end);
        for (const Row& r : rows) {
            const bool want = s == 0 ? r.caret : s == 1 ? r.selection : r.empty;
            QAction* a = Item(r.item);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->isEnabled(), want) << states[s].first << ": " << r.item.back();
        }
    }
    // A new window: both bars and Hold selection checked.
    for (const Path& p : {kHold, kHorz, kVert}) EXPECT_TRUE(Item(p)->isChecked()) << p.back();

    // The toolbar follows the selection without any menu being opened.
    Load("abc", 1, 1);
    // No menu is opened here, so this event pass is what must bring the toolbar button up to date.
    QApplication::processEvents();
    QAction* setButton = nullptr;
    // The button is found by its status tip because the toolbar shows no menu text.
    for (QAction* a : Frame()->ToolBar()->actions())
        if (a->statusTip() == "Set the high bit of every character in selection") setButton = a;
    ASSERT_NE(setButton, nullptr);
    EXPECT_FALSE(setButton->isEnabled());
    View()->setSelection(0, 2);
    QApplication::processEvents();
    EXPECT_TRUE(setButton->isEnabled());

    // Paste is enabled by clipboard content, not by the selection.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    EXPECT_TRUE(Item({"&Edit", "&Paste\tCtrl+V"})->isEnabled());
    QApplication::clipboard()->clear();
    EXPECT_FALSE(Item({"&Edit", "&Paste\tCtrl+V"})->isEnabled());

    // Without a document window no view command can be chosen.
    for (QMdiSubWindow* w : Windows()) w->close();
    QApplication::processEvents();
    ASSERT_EQ(View(), nullptr);
    // Forces a command-state update now that no view exists, instead of waiting for an idle pass.
    Frame()->UpdateCommandUI();
    // Every command the table marks as handled by the view must be disabled without a view to
    // receive it.
    for (const Command& c : CommandTable()) {
        if (c.onView) {
            EXPECT_FALSE(Frame()->Action(c.id)->isEnabled()) << c.id;
        }
    }
}

TEST_F(ViewTest, ScrollBarsHideAndShowWithTheirCheckMarks) {
    // Each scrollbar's item starts checked. The first choice hides the bar and clears the mark,
    // the second restores both. isVisibleTo is checked against the view, so the result does not
    // depend on the frame being on screen.
    for (const auto& [path, bar] :
         {std::pair{kHorz, View()->horizontalScrollBar()}, {kVert, View()->verticalScrollBar()}}) {
        SCOPED_TRACE(path.back());
        Choose(path);
        EXPECT_FALSE(Item(path)->isChecked());
        EXPECT_FALSE(bar->isVisibleTo(View()));
        Choose(path);
        EXPECT_TRUE(Item(path)->isChecked());
        EXPECT_TRUE(bar->isVisibleTo(View()));
    }
}

TEST_F(ViewTest, ReselectKeepsTheSameBytesAndTheFlag) {
    Load("\x93\xFA\x96\x7B\x8C\xEA", 2, 4);
    Frame()->activateWindow();
    View()->setFocus();
    // The selection goes and comes back: two changes, the same bytes.
    QSignalSpy changes(View(), &ByteTextView::selectionChanged);
    // Through the window, as the key arrives from the system, so the
    // accelerator table sees it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    // Ctrl+R is sent to the frame's window handle, so it goes through the shortcut dispatch that a
    // real key press takes, not straight to the view.
    QTest::keyClick(Frame()->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(Sel(), (Selection{2, 4}));
    EXPECT_FALSE(ActiveDoc()->IsModified());
    // The menu item must act the same as the key: same selection, text still unmodified.
    Choose(kReselect);
    EXPECT_EQ(Sel(), (Selection{2, 4}));
    EXPECT_FALSE(ActiveDoc()->IsModified());
}

TEST_F(ViewTest, OptionsAndFontBelongToOneWindow) {
    CZubView* first = View();
    const QFont defaultFont = first->font();
    // Hold selection and the horizontal bar are turned off in the first window only.
    Choose(kHold);
    Choose(kHorz);
    // A second window on the same document starts from the defaults.
    Choose({"&Window", "&New Window"});
    CZubView* second = View();
    ASSERT_NE(second, first);
    // The new window is active, so its own check marks are read: still the defaults.
    EXPECT_TRUE(Item(kHold)->isChecked());
    EXPECT_TRUE(Item(kHorz)->isChecked());
    EXPECT_TRUE(second->horizontalScrollBar()->isVisibleTo(second));
    Frame()->MdiArea()->setActiveSubWindow(Windows().first());
    ASSERT_EQ(View(), first);
    // Back in the first window, its own turned-off options show again.
    EXPECT_FALSE(Item(kHold)->isChecked());
    EXPECT_FALSE(Item(kHorz)->isChecked());

    std::optional<QFont> answer;
    QFont offered;
    // Replaces the font dialog with a lambda that records the font it is offered and returns the
    // answer set by the test; an empty optional stands for Cancel.
    CZubView::SetFontChooser([&](QWidget*, const QFont& current) {
        offered = current;
        return answer;
    });
    answer = QFont(QStringLiteral("DejaVu Serif"), 17);
    Choose(kFont);
    // The chooser is offered the view's current font.
    EXPECT_EQ(offered, defaultFont);
    EXPECT_EQ(first->font().family(), "DejaVu Serif");
    EXPECT_EQ(first->font().pointSize(), 17);
    // The second window on the same document keeps its own default font and has no chosen font
    // recorded.
    EXPECT_EQ(second->font(), defaultFont);
    EXPECT_FALSE(second->ChosenFont().has_value());

    // Cancel, and a font the system does not have, both keep the font.
    for (const std::optional<QFont>& a :
         {std::optional<QFont>(),
          std::optional<QFont>(QFont(QStringLiteral("No Such Face 42"), 9))}) {
        answer = a;
        Choose(kFont);
        EXPECT_EQ(first->font().family(), "DejaVu Serif");
        EXPECT_EQ(first->ChosenFont()->pointSize(), 17);
    }
    // The unknown family is reported by name in the message pane.
    EXPECT_TRUE(Frame()->MessagePane()->text().contains("No Such Face 42"));
}

TEST_F(ViewTest, RealFontDialogOffersNoEffects) {
    const QFont before = View()->font();
    // Answers the dialog once it is up: Cancel first, then OK on what it offers.
    auto answer = [&](bool ok, QStringList* visibleChecks) {
        QTimer::singleShot(0, [=] {
            auto* dlg = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            // Families are compared in lower case, so the dialog only has to preselect the view's
            // font, in whatever case it spells the name.
            EXPECT_EQ(dlg->currentFont().family().toLower(), before.family().toLower());
            for (QCheckBox* box : dlg->findChildren<QCheckBox*>())
                if (box->isVisibleTo(dlg)) *visibleChecks << box->text();
            ok ? dlg->accept() : dlg->reject();
        });
    };
    QStringList visibleChecks;
    answer(false, &visibleChecks);
    Choose(kFont);
    EXPECT_TRUE(visibleChecks.isEmpty()) << visibleChecks.join(", ").toStdString();
    EXPECT_EQ(View()->font(), before);
    // Cancel leaves both the font and the recorded choice untouched.
    EXPECT_FALSE(View()->ChosenFont().has_value());

    // The font it starts from is one the view can take.
    answer(true, &visibleChecks);
    Choose(kFont);
    ASSERT_TRUE(View()->ChosenFont().has_value());
    // Accepting the preselected font records a choice of the same family and leaves the message
    // pane idle, so the view did not reject the font.
    EXPECT_EQ(View()->font().family().toLower(), before.family().toLower());
    EXPECT_EQ(Frame()->MessagePane()->text(), QString::fromLatin1(kIdleMessage));
}

TEST_F(ViewTest, DisplayEncodingChangesOnlyTheShowing) {
    const ByteString sjis = "\x93\xFA\x96\x7B";  // two kanji in Shift_JIS
    Load(sjis);
    const Path utf8 = {"&Options", "Display &Encoding", "&UTF-8"};
    const Path shiftJis = {"&Options", "Display &Encoding", "&Shift_JIS"};
    // The display encoding items act as one exclusive group: choosing UTF-8 checks it and unchecks
    // Shift_JIS.
    Choose(utf8);
    EXPECT_TRUE(Item(utf8)->isChecked());
    EXPECT_FALSE(Item(shiftJis)->isChecked());
    Choose(shiftJis);
    EXPECT_EQ(View()->codec(), DisplayCodec::ShiftJis);
    EXPECT_TRUE(Item(shiftJis)->isChecked());
    // Only the display changes: the bytes stay as loaded and the document stays unmodified.
    EXPECT_EQ(Text(), sjis);
    EXPECT_FALSE(ActiveDoc()->IsModified());
}

// Left of the lock keys: the active window's display encoding, which a click
// changes, and where its caret or selection stands in bytes.
TEST_F(ViewTest, StatusPanesFollowTheActiveWindow) {
    // The encoding pane is a tool button whose menu offers the encodings; the position pane is a
    // label.
    QToolButton* encoding = Frame()->EncodingPane();
    QLabel* position = Frame()->PositionPane();
    auto shows = [&](const char* codec, const char* where) {
        QApplication::processEvents();
        EXPECT_EQ(encoding->text(), codec);
        EXPECT_EQ(position->text(), where);
    };
    // Only the start is passed, so end is 0; the position pane is expected to read this as a caret
    // at byte 3.
    Load("Subject: hi\r\n\x93\xFA\x96\x7B\r\n", 3);
    // Auto would show the kanji; chosen by hand, Latin-1 stays.
    Choose({"&Options", "Display &Encoding", "&Latin-1"});
    shows("Latin-1", "Byte 3");
    View()->setSelection(13, 17);
    // The pane gives the start, the end and their difference: 17 - 13 = 4 bytes.
    shows("Latin-1", "Bytes 13-17 (4)");
    Choose({"&Options", "Display &Encoding", "&Shift_JIS"});
    shows("Shift_JIS", "Bytes 13-17 (4)");
    CZubView* first = View();
    Choose(kNewWindow);
    ASSERT_NE(View(), first);
    // The new window's own caret shows, while the encoding pane shows that window's codec.
    View()->setSelection(5, 5);
    shows("Shift_JIS", "Byte 5");
    // A click on the encoding pane offers the Display Encoding menu itself.
    QMenu* offered = encoding->menu();
    ASSERT_NE(offered, nullptr);
    QAction* utf8 = nullptr;
    for (QAction* a : offered->actions())
        if (a->text() == "&UTF-8") utf8 = a;
    ASSERT_NE(utf8, nullptr);
    // The pane's menu is updated as when it opens before UTF-8 is triggered.
    emit offered->aboutToShow();
    utf8->trigger();
    shows("UTF-8", "Byte 5");
    EXPECT_EQ(View()->codec(), DisplayCodec::Utf8);
    // Returning to the first window brings back its own encoding and its {13,17} selection, so
    // both panes follow the active window rather than the last change.
    Frame()->MdiArea()->setActiveSubWindow(Windows().first());
    shows("Shift_JIS", "Bytes 13-17 (4)");
    // Without a document window there is nothing to show.
    for (QMdiSubWindow* w : Windows()) w->close();
    QApplication::processEvents();
    // With every window closed, both panes are hidden.
    EXPECT_FALSE(encoding->isVisible());
    EXPECT_FALSE(position->isVisible());
}

// Find and Replace, driven through the dialog's own fields and buttons.
class FindTest : public ViewTest {
protected:
    // Choosing the item opens or reuses the single dialog, whose findWhat field is then set to the
    // text to search for. The helper checks with EXPECT and still returns, so the caller's ASSERT
    // on the pointer stops the test if the dialog is missing.
    FindReplaceDlg* Open(const Path& item, const QString& what) {
        Choose(item);
        FindReplaceDlg* dlg = FindReplaceDlg::Current();
        EXPECT_NE(dlg, nullptr);
        if (dlg) dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(what);
        return dlg;
    }
    static void Click(FindReplaceDlg* dlg, const char* name) {
        // Buttons are found by object name; a name that matches nothing would make this call fail.
        dlg->findChild<QAbstractButton*>(QLatin1String(name))->click();
        QApplication::processEvents();
    }
};

TEST_F(FindTest, FindsEncodedTextAcrossHighBitBytesAndLineBreaks) {
    // Latin-1: "café\r\nCafé cafés\r\n".
    Load("caf\xE9\r\nCaf\xE9 caf\xE9s\r\n");
    ASSERT_EQ(View()->codec(), DisplayCodec::Latin1);
    // The query is encoded in the window's Latin-1 before searching, so "café" becomes 4 bytes and
    // every match spans 4 bytes.
    FindReplaceDlg* dlg = Open(kFind, QString::fromUtf8("café"));
    ASSERT_NE(dlg, nullptr);
    Click(dlg, "findNext");
    EXPECT_EQ(Sel(), (Selection{0, 4}));
    Click(dlg, "findNext");
    // Match case is off at first, so "Café" at 6 is found.
    EXPECT_EQ(Sel(), (Selection{6, 10}));
    Click(dlg, "findNext");  // "cafés" still matches without whole words
    EXPECT_EQ(Sel(), (Selection{11, 15}));
    dlg->findChild<QRadioButton*>(QStringLiteral("up"))->setChecked(true);
    Click(dlg, "findNext");
    // Searching up from {11,15} finds the match before it, at 6.
    EXPECT_EQ(Sel(), (Selection{6, 10}));
    dlg->findChild<QCheckBox*>(QStringLiteral("wholeWord"))->setChecked(true);
    dlg->findChild<QRadioButton*>(QStringLiteral("down"))->setChecked(true);
    Click(dlg, "findNext");  // "cafés" is no whole word: round to the first
    EXPECT_EQ(Sel(), (Selection{0, 4}));
    dlg->findChild<QCheckBox*>(QStringLiteral("matchCase"))->setChecked(true);
    dlg->findChild<QRadioButton*>(QStringLiteral("up"))->setChecked(true);
    // With match case on, "Café" at 6 no longer matches; searching up from 0 wraps from the end,
    // passes 11 (no whole word) and 6 (wrong case), and lands on 0 again.
    Click(dlg, "findNext");  // up from the first: round past "Café" to the first
    EXPECT_EQ(Sel(), (Selection{0, 4}));
    // Wrapping raises no prompt; only a failed search does.
    EXPECT_TRUE(prompter.messages.empty());

    dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(QStringLiteral("tea"));
    Click(dlg, "findNext");
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].text, "Cannot find \"tea\".");
    // A failed search leaves the selection where it was and the text unmodified.
    EXPECT_EQ(Sel(), (Selection{0, 4}));
    EXPECT_FALSE(ActiveDoc()->IsModified());
}

TEST_F(FindTest, FindsKanjiAsTheDisplayCodecWritesThem) {
    // Offsets: "abc" 0-3, CR LF 3-5, the two kanji 5-9; the query is encoded through the display
    // codec, so it is found as those 4 bytes.
    Load("abc\r\n\x93\xFA\x96\x7B\r\n");  // "日本" in Shift_JIS
    Choose({"&Options", "Display &Encoding", "&Shift_JIS"});
    FindReplaceDlg* dlg = Open(kFind, QString::fromUtf8("日本"));
    ASSERT_NE(dlg, nullptr);
    Click(dlg, "findNext");
    EXPECT_EQ(Sel(), (Selection{5, 9}));

    // "ア" is 0x83 0x41: its second byte is no letter A.
    Load("\x83\x41 A");
    dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(QStringLiteral("a"));
    Click(dlg, "findNext");
    EXPECT_EQ(Sel(), (Selection{3, 4}));
}

TEST_F(FindTest, FindsAndReplacesInsideJisRuns) {
    // "日本語 ok" in ISO-2022-JP: the kanji bytes are printable ASCII.
    const ByteString jis = "\x1B$BF|K\\8l\x1B(B ok";
    Load(jis);
    Choose({"&Options", "Display &Encoding", "&ISO-2022-JP"});
    // The selected kanji is offered as the text to find.
    View()->setSelection(5, 7);
    Choose(kReplace);
    FindReplaceDlg* dlg = FindReplaceDlg::Current();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->text(),
              QString::fromUtf8("本"));
    View()->setSelection(0, 0);
    Click(dlg, "findNext");
    EXPECT_EQ(Sel(), (Selection{5, 7}));
    struct Case {
        const char* what;
        const char* with;
        const char* shows;
    };
    // Each replacement is checked after decoding, so only the characters must come out right, not
    // where the encoder places its escapes. "語 o" reaches from inside the kanji run into the ASCII
    // after it.
    const Case cases[] = {
        {"本", "x", "日x語 ok"},
        {"本", "漢", "日漢語 ok"},
        {"語 o", "字-", "日本字-k"},
        {"K", "", ""},  // the byte K inside the kanji run is no letter K
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(jis);
        prompter.messages.clear();
        dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(QString::fromUtf8(c.what));
        dlg->findChild<QLineEdit*>(QStringLiteral("replaceWith"))
            ->setText(QString::fromUtf8(c.with));
        // Match case keeps the "k" of "ok" from matching "K", so the only K bytes left are inside
        // the kanji run, which must not count.
        dlg->findChild<QCheckBox*>(QStringLiteral("matchCase"))->setChecked(true);
        Click(dlg, "replaceAll");
        if (*c.shows) {
            EXPECT_EQ(DecodeText(DisplayCodec::Iso2022Jp, Text()), QString::fromUtf8(c.shows));
            EXPECT_TRUE(prompter.messages.empty());
        } else {
            // With nothing found, the text stays as loaded and exactly one prompt reports it.
            EXPECT_EQ(Text(), jis);
            EXPECT_EQ(prompter.messages.size(), 1u);
        }
    }
}

TEST_F(FindTest, WorksInTheWindowTheUserWorksIn) {
    Load("one two");
    CZubView* first = View();
    FindReplaceDlg* dlg = Open(kFind, QStringLiteral("two"));
    ASSERT_NE(dlg, nullptr);
    Choose({"&Window", "&New Window"});
    CZubView* second = View();
    ASSERT_NE(second, first);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    // The dialog was opened from the first window; focusing the second must make the search act on
    // the second.
    second->setFocus();
    QApplication::processEvents();
    Click(dlg, "findNext");
    EXPECT_EQ(second->selection(), (Selection{4, 7}));
    // The first window's selection is left alone.
    EXPECT_EQ(first->selection(), (Selection{0, 0}));
    // Find again from the first window brings the same dialog back to it.
    Frame()->MdiArea()->setActiveSubWindow(Windows().first());
    Choose(kFind);
    // Find from the first window reuses the open dialog and points it at that window again.
    EXPECT_EQ(FindReplaceDlg::Current(), dlg);
    EXPECT_EQ(dlg->Target(), first);
}

// A search that runs past the end says so where the prompts appear, and the
// dialog never stands over the match it has just selected.
TEST_F(FindTest, WrapIsToldAndTheDialogLeavesTheMatch) {
    Load("one two one\r\n");
    FindReplaceDlg* dlg = Open(kFind, QStringLiteral("one"));
    ASSERT_NE(dlg, nullptr);
    const QString wrapped = QStringLiteral("Passed the end of the text; found from the start.");
    struct Step {
        Selection found;
        bool wraps;
    } steps[] = {{{0, 3}, false}, {{8, 11}, false}, {{0, 3}, true}, {{8, 11}, false}};
    for (const Step& step : steps) {
        // The dialog first stands right on the line it is about to find.
        const QRect caret = View()->caretRect();
        // Places the dialog 10 pixels above the caret's line, over the line the search is about to
        // select.
        dlg->move(View()->viewport()->mapToGlobal(QPoint(0, caret.top())) - QPoint(0, 10));
        QApplication::processEvents();
        Click(dlg, "findNext");
        EXPECT_EQ(Sel(), step.found);
        EXPECT_EQ(Frame()->MessagePane()->text() == wrapped, step.wraps) << step.found.start;
        const QRect at = View()->caretRect();
        // The match's line across the full width of the viewport, in screen coordinates, must end
        // up clear of the dialog's frame.
        const QRect line(View()->viewport()->mapToGlobal(QPoint(0, at.top())),
                         QSize(View()->viewport()->width(), at.height()));
        EXPECT_FALSE(dlg->frameGeometry().intersects(line)) << step.found.start;
    }
}

TEST_F(FindTest, ButtonsRestWhileNoWindowIsLeftToSearch) {
    Load("one two");
    FindReplaceDlg* dlg = Open(kReplace, QStringLiteral("two"));
    ASSERT_NE(dlg, nullptr);
    auto* findNext = dlg->findChild<QAbstractButton*>(QStringLiteral("findNext"));
    auto* replaceAll = dlg->findChild<QAbstractButton*>(QStringLiteral("replaceAll"));
    EXPECT_TRUE(findNext->isEnabled());
    Choose({"&File", "&Close"});
    // Runs deferred deletions now, so the closed window is really gone before the window list and
    // the dialog's target are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Windows().isEmpty());
    EXPECT_EQ(dlg->Target(), nullptr);
    // The dialog stays for the next document, but offers nothing it cannot do.
    EXPECT_FALSE(findNext->isEnabled());
    EXPECT_FALSE(replaceAll->isEnabled());
    Choose({"&File", "&New\tCtrl+N"});
    // The new document's view is not taken automatically here; once it is set as target, Find Next
    // is enabled again.
    dlg->SetTarget(View());
    EXPECT_TRUE(findNext->isEnabled());
}

TEST_F(FindTest, ReplaceAllIsOneUndoableEdit) {
    const ByteString before = "caf\xE9\r\nCaf\xE9 caf\xE9s\r\n";
    Load(before);
    FindReplaceDlg* dlg = Open(kReplace, QString::fromUtf8("café"));
    ASSERT_NE(dlg, nullptr);
    dlg->findChild<QLineEdit*>(QStringLiteral("replaceWith"))->setText(QString::fromUtf8("thé"));
    // Whole word keeps "cafés" unchanged, while "Café" is replaced too because match case is off;
    // "thé" is encoded as 3 Latin-1 bytes.
    dlg->findChild<QCheckBox*>(QStringLiteral("wholeWord"))->setChecked(true);
    Click(dlg, "replaceAll");
    EXPECT_EQ(Text(), "th\xE9\r\nth\xE9 caf\xE9s\r\n");
    EXPECT_TRUE(ActiveDoc()->IsModified());
    EXPECT_TRUE(prompter.messages.empty());

    // Replace: the first click only finds, the second replaces and finds on.
    Load("a-a-a");
    dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(QStringLiteral("a"));
    dlg->findChild<QLineEdit*>(QStringLiteral("replaceWith"))->setText(QStringLiteral("bb"));
    // The first click only selects the next match at {0,1}; nothing is replaced yet.
    Click(dlg, "replace");
    EXPECT_EQ(Text(), "a-a-a");
    EXPECT_EQ(Sel(), (Selection{0, 1}));
    Click(dlg, "replace");
    EXPECT_EQ(Text(), "bb-a-a");
    // The second click replaces the selected "a" with "bb" and moves on to the next "a", now at 3
    // in "bb-a-a".
    EXPECT_EQ(Sel(), (Selection{3, 4}));

    Load(before);
    dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(QString::fromUtf8("é"));
    dlg->findChild<QLineEdit*>(QStringLiteral("replaceWith"))->setText(QStringLiteral("e"));
    // The dialog kept Whole word from above, so it is switched off to let "é" match inside words.
    dlg->findChild<QCheckBox*>(QStringLiteral("wholeWord"))->setChecked(false);
    Click(dlg, "replaceAll");
    EXPECT_EQ(Text(), "cafe\r\nCafe cafes\r\n");
    // A single undo must take back all three replacements, which shows Replace All is one edit.
    Frame()->Action(ID_EDIT_UNDO)->trigger();
    EXPECT_EQ(Text(), before);
}

// A damaged message opened from disk, repaired from the menus and saved.
class DamagedMessageTest : public ViewTest {
protected:
    // Skips Start, so no window is open until each case opens its file.
    void SetUp() override { ShellTest::SetUp(); }
};

TEST_F(DamagedMessageTest, RepairedFromTheMenusAndSaved) {
    struct Case {
        const char* file;
        Path repair;
    };
    const Case cases[] = {
        {"qp_body", kHex},
        {"jis_lost_esc", kJis},
        {"rot13", kRot13},
    };
    const QString data = QStringLiteral(SKARVEL_TEST_DATA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        // The data file is copied to a writable place, and the copy is what gets saved; the data
        // file itself stays as it was.
        const QString path = WriteFile(name + ".txt", ReadFile(data + "/" + name + ".txt"));
        // The first case starts the shell with its file; later cases open theirs in the running
        // app.
        if (!app) {
            Start(path);
        } else {
            app->OpenDocumentFile(path);
        }
        ASSERT_NE(View(), nullptr);
        ASSERT_EQ(ActiveDoc()->GetPathName(), path);
        Choose(c.repair);
        Choose({"&File", "&Save\tCtrl+S"});
        EXPECT_FALSE(ActiveDoc()->IsModified());
        // After saving, the file on disk must equal the stored repaired version byte for byte.
        EXPECT_EQ(ReadFile(path), ReadFile(data + "/" + name + ".repaired"));
    }
    EXPECT_TRUE(prompter.messages.empty());
}

// Mail whose high bits a 7-bit path stripped: the whole message, or only the
// selected line, comes back byte for byte.
TEST_F(DamagedMessageTest, StrippedHighBitsRecoveredFromTheMenus) {
    struct Case {
        const char* stripped;
        const char* original;
        Path recover;
        const char* prompt;
        DisplayCodec shownAs;
    };
    const Case cases[] = {
        {"message_eucjp_stripped.txt", "message_eucjp.txt", kRecoverEuc,
         "Recover EUC-JP text whose high bits were stripped", DisplayCodec::EucJp},
        {"message_sjis_stripped.txt", "message_sjis.txt", kRecoverSjis,
         "Recover Shift-JIS text whose high bits were stripped", DisplayCodec::ShiftJis},
    };
    const QString data = QStringLiteral(SKARVEL_TEST_DATA "/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stripped);
        const QString path =
            WriteFile(QString::fromLatin1(c.stripped), ReadFile(data + c.stripped));
        if (!app) {
            Start(path);
        } else {
            app->OpenDocumentFile(path);
        }
        ASSERT_NE(View(), nullptr);
        const QByteArray raw = ReadFile(data + c.original);
        const ByteString original(raw.constData(), static_cast<size_t>(raw.size()));
        const ByteString stripped = Text();
        // Stripping only clears bits, so both files must have the same length; the byte-wise
        // substr comparisons below depend on it.
        ASSERT_EQ(stripped.size(), original.size());
        EXPECT_EQ(Item(c.recover)->statusTip(), QString::fromLatin1(c.prompt));

        // Only the first line selected: the rest stays as it came.
        const Offset lineEnd = static_cast<Offset>(stripped.find('\n')) + 1;
        View()->setSelection(0, lineEnd);
        Choose(c.recover);
        const size_t n = static_cast<size_t>(lineEnd);
        EXPECT_EQ(Text().substr(0, n), original.substr(0, n));
        EXPECT_EQ(Text().substr(n), stripped.substr(n));
        // The selection stays as it was even though Hold was never chosen here.
        EXPECT_EQ(Sel(), (Selection{0, lineEnd})) << "held, as every repair holds it";
        EXPECT_TRUE(ActiveDoc()->IsModified());
        // The recovered characters are shown as what they now are.
        EXPECT_EQ(View()->codec(), c.shownAs);

        // A caret: the whole text.
        View()->setSelection(3, 3);
        Choose(c.recover);
        EXPECT_EQ(Text(), original);
        // Text that is whole again stays as it is.
        Choose(c.recover);
        EXPECT_EQ(Text(), original);
        Choose({"&File", "&Save\tCtrl+S"});
        // The saved file must equal the original message byte for byte.
        EXPECT_EQ(ReadFile(path), raw);
    }
    // The two commands follow the EUC tool in the Repair menu.
    QList<QAction*> items = Item({"&Repair", "&Repair"})->menu()->actions();
    const qsizetype euc = items.indexOf(Item({"&Repair", "&Repair", "&EUC..."}));
    ASSERT_GE(euc, 0);
    // Both following items must exist before they are indexed.
    ASSERT_LT(euc + 2, items.size());
    EXPECT_EQ(items[euc + 1]->text(), "Recover stripped &EUC");
    EXPECT_EQ(items[euc + 2]->text(), "Recover stripped &Shift-JIS");
    EXPECT_TRUE(prompter.messages.empty());
}

// ---- the display encoding follows the text; auto repair ----

ByteString DataFile(const char* name) {
    // Reads a test data file as raw bytes; if the file cannot be opened, the test records a
    // failure.
    QFile f(QStringLiteral(SKARVEL_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    const QByteArray raw = f.readAll();
    return ByteString(raw.constData(), static_cast<size_t>(raw.size()));
}

const Path kAuto = {"&Options", "Display &Encoding", "&Auto"};
const Path kShowJis = {"&Options", "Display &Encoding", "&ISO-2022-JP"};
const Path kShowEuc = {"&Options", "Display &Encoding", "&EUC-JP"};
const Path kAutoRepair = {"&Repair", "&Auto repair..."};
const Path kRecoverStripped = {"&Repair", "&Repair", "Recover stri&pped..."};

TEST_F(ViewTest, DisplayEncodingFollowsRepairsUntilTheUserChoosesOne) {
    // The damaged file is loaded directly, without any encoding having been chosen by hand.
    Load(DataFile("jis_lost_esc.txt"));
    EXPECT_TRUE(Item(kAuto)->isChecked()) << "every window starts in Auto";
    EXPECT_NE(View()->codec(), DisplayCodec::Iso2022Jp);
    Choose(kJis);
    EXPECT_EQ(Text(), DataFile("jis_lost_esc.repaired"));
    EXPECT_EQ(View()->codec(), DisplayCodec::Iso2022Jp) << "Japanese at once";
    EXPECT_TRUE(Item(kAuto)->isChecked());
    // In Auto both items carry a check mark: Auto and the encoding it picked.
    EXPECT_TRUE(Item(kShowJis)->isChecked()) << "the encoding Auto chose is checked too";

    // A choice by hand stays over repairs, until Auto is chosen again.
    Choose(kShowEuc);
    EXPECT_FALSE(Item(kAuto)->isChecked());
    // ROT13 twice gives back the same text, yet a codec chosen by hand must survive both repairs.
    Choose(kRot13);
    Choose(kRot13);
    EXPECT_EQ(View()->codec(), DisplayCodec::EucJp);
    Choose(kAuto);
    // Choosing Auto again looks at the text afresh and goes back to ISO-2022-JP.
    EXPECT_EQ(View()->codec(), DisplayCodec::Iso2022Jp);
    EXPECT_TRUE(Item(kAuto)->isChecked());
    EXPECT_FALSE(Item(kShowEuc)->isChecked());
}

class AutoRepairTest : public ViewTest {
protected:
    // What the test could read in the dialog before answering it: one string per diagnosis row
    // with its columns joined by " | ", the preview bytes and their codec, and whether Apply was
    // enabled.
    struct Seen {
        QStringList rows;
        ByteString preview;
        DisplayCodec previewCodec = DisplayCodec::Latin1;
        bool applyEnabled = false;
    };
    // Gives the command from the menu, reads the dialog and answers it.
    Seen Run(bool apply) {
        Seen seen;
        // Scheduled before Choose because the dialog is modal: Choose returns only after the
        // dialog closes, so capturing seen by reference is enough. If no auto repair dialog is
        // active, the lambda returns without closing anything.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CAutoRepairDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            QTreeWidget* list = dlg->DiagnosisList();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QStringList cols;
                for (int c = 0; c < list->columnCount(); ++c)
                    cols << list->topLevelItem(i)->text(c);
                seen.rows << cols.join(QStringLiteral(" | "));
            }
            seen.preview = dlg->Preview()->document()->bytes();
            seen.previewCodec = dlg->Preview()->codec();
            seen.applyEnabled = dlg->ApplyButton()->isEnabled();
            (apply ? dlg->ApplyButton() : dlg->CancelButton())->click();
        });
        Choose(kAutoRepair);
        return seen;
    }
};

TEST_F(AutoRepairTest, ApplyIsOneStepThatUndoTakesBack) {
    const ByteString damaged = DataFile("jis_lost_esc.txt");
    const ByteString repaired = DataFile("jis_lost_esc.repaired");
    Load(damaged, 3, 3);

    // Cancel changes nothing.
    Seen seen = Run(false);
    ASSERT_FALSE(seen.rows.isEmpty()) << "no diagnosis shown";
    // The first diagnosis row must name the jis-esc repair.
    EXPECT_TRUE(seen.rows.front().contains(QStringLiteral("jis-esc")))
        << seen.rows.front().toStdString();
    EXPECT_EQ(seen.preview, repaired);
    // The dialog previews the repair and shows it in the codec that suits the repaired text.
    EXPECT_EQ(seen.previewCodec, DisplayCodec::Iso2022Jp);
    EXPECT_EQ(Text(), damaged);
    EXPECT_FALSE(ActiveDoc()->IsModified());

    seen = Run(true);
    EXPECT_EQ(Text(), repaired);
    EXPECT_EQ(View()->codec(), DisplayCodec::Iso2022Jp);
    EXPECT_TRUE(ActiveDoc()->IsModified());
    // The caret at 3 stood for the whole text, so the result is selected in full.
    EXPECT_EQ(Sel(), (Selection{0, static_cast<Offset>(repaired.size())})) << "held";

    // Ctrl+Z, as the key arrives from the system.
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    // Undo is sent to the frame's window handle, so it goes through the same shortcut dispatch as
    // a real key press.
    QTest::keyClick(Frame()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(Text(), damaged);
    // With Auto still on, the display goes back to following the now damaged text.
    EXPECT_NE(View()->codec(), DisplayCodec::Iso2022Jp) << "Auto follows the undo";
    // The old repair commands stay out of undo: after one, Ctrl+Z has nothing.
    View()->setSelection(0, 0);
    Choose(kJis);
    QTest::keyClick(Frame()->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    // The JIS repair from the menu adds no undo step, so Ctrl+Z leaves its result in place.
    EXPECT_EQ(Text(), repaired);
    EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(AutoRepairTest, TextThatIsFineOffersNothingToApply) {
    const ByteString mail = "From: a@example.org\nSubject: hello\n\nAll fine here.\n";
    Load(mail);
    const Seen seen = Run(false);
    EXPECT_TRUE(seen.rows.isEmpty()) << seen.rows.join(QStringLiteral("; ")).toStdString();
    // With no diagnosis, Apply stays disabled and the preview equals the text.
    EXPECT_FALSE(seen.applyEnabled);
    EXPECT_EQ(seen.preview, mail);
    EXPECT_EQ(Text(), mail);
}

// Every encoding recovery knows is offered, the one the text reads best in
// (else the window's own) first; the recovered text is shown in the encoding
// chosen.
TEST_F(ViewTest, RecoverStrippedAsksForTheEncoding) {
    const ByteString original = DataFile("message_sjis.txt");
    Load(DataFile("message_sjis_stripped.txt"));
    Choose({"&Options", "Display &Encoding", "&Shift_JIS"});
    QStringList offered;
    // Answers the encoding question once it is up: it records every name offered and accepts the
    // first.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        offered = dlg->comboBoxItems();
        dlg->setTextValue(offered.value(0));
        dlg->accept();
    });
    Choose(kRecoverStripped);
    QStringList all;
    for (const StrippedEncodingInfo& info : StrippedEncodings()) all << info.name;
    ASSERT_FALSE(offered.isEmpty());
    // The first name offered matches the Shift_JIS text, which this window also displays as
    // Shift_JIS.
    EXPECT_EQ(offered.front(), "shift_jis");
    offered.sort();
    all.sort();
    // Sorted on both sides, so only the set of names must match the known recovery encodings, not
    // their order.
    EXPECT_EQ(offered, all);
    EXPECT_EQ(Text(), original);
    EXPECT_EQ(View()->codec(), DisplayCodec::ShiftJis);

    // The encodings beyond Japanese: recovered, and shown as what they now are.
    // A few lines of a message: a single line gives automatic repair too
    // little evidence to name the encoding.
    const struct {
        const char* choose;
        DisplayCodec codec;
        const char* text;
    } others[] = {
        {"euc-kr", DisplayCodec::EucKr,
         "안녕하세요. 오늘 회의는 오후 세 시에 시작합니다.\r\n"
         "자료를 미리 읽어 주세요. 회의실은 삼층에 있습니다.\r\n"
         "질문이 있으면 언제든지 연락해 주십시오.\r\n감사합니다.\r\n"},
        {"koi8-r", DisplayCodec::Koi8R,
         "Привет, мир. Сегодня хорошая погода.\r\n"
         "Завтра мы поедем на дачу к родителям.\r\n"
         "Пожалуйста, позвони мне вечером, если будет время.\r\n"
         "Спасибо и до встречи.\r\n"},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.choose);
        const ByteString whole = *EncodeText(c.codec, QString::fromUtf8(c.text));
        ByteString stripped = whole;
        // Clearing bit 7 of every byte gives the same damage a 7-bit path does.
        for (char& b : stripped) b = static_cast<char>(b & 0x7F);
        Load(stripped);
        QString first;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            first = dlg->comboBoxItems().value(0);
            dlg->setTextValue(QString::fromLatin1(c.choose));
            dlg->accept();
        });
        Choose(kRecoverStripped);
        // No encoding is chosen by hand for this window, so the first name offered must be the one
        // automatic repair finds.
        EXPECT_EQ(first, c.choose) << "the encoding automatic repair finds is offered first";
        EXPECT_EQ(Text(), whole);
        // After recovery the window shows the text in the encoding that was chosen.
        EXPECT_EQ(View()->codec(), c.codec);
    }
}

}  // namespace
}  // namespace skarvel::test

SKARVEL_GUI_TEST_MAIN()
