// The repair tool windows on a real X server with a window manager: the
// focus moves between the view and the tool as a user's clicks move it, and
// every click and key below goes through the X server (xdotool).
// With SKARVEL_SCREENSHOT_DIR set, pictures of the three tools over a
// document are saved there.

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include "../common/WorkedReadings.h"
#include "ShellFixture.h"
#include "XInput.h"
#include "tools/CandidateField.h"
#include "tools/ToolWindow.h"

using namespace skarvel;
using namespace skarvel::test;

namespace {

std::string Show(const ByteString& bytes) { return HexBytes(bytes).toStdString(); }

// A click on the strip below a tool's fields, where no control stands: how a
// user brings the tool to the front without choosing anything. (The caption
// is no good: on a window this narrow its middle may be a window button.)
void ClickBackground(QWidget* window) {
    ClickAt(window->mapToGlobal(QPoint(window->width() / 2, window->height() - 2)));
}

// A click on a button, waited for until the button has reacted to it.
void ClickButton(QPushButton* b) {
    QSignalSpy spy(b, &QPushButton::clicked);
    Click(b);
    EXPECT_TRUE(WaitFor([&] { return spy.count() > 0; })) << b->text().toStdString();
}

// What each field offers: its bytes in hex, "-" for an empty disabled field,
// and a "?" mark where being enabled and holding a candidate disagree.
std::vector<std::string> Fields(ToolWindow* t) {
    std::vector<std::string> out;
    for (int k = 1; k <= t->FieldCount(); ++k) {
        CandidateField* f = t->Field(k);
        std::string s = f->Bytes().empty() ? "-" : Show(f->Bytes());
        if (f->isEnabled() == f->Bytes().empty()) s += "?";
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> Expect(std::initializer_list<const char*> cells) {
    std::vector<std::string> out;
    for (const char* c : cells) out.push_back(*c ? Show(Hex(c)) : "-");
    return out;
}

bool AllDisabled(ToolWindow* t) {
    for (int k = 1; k <= t->FieldCount(); ++k)
        if (t->Field(k)->isEnabled()) return false;
    return true;
}

class ToolsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Start();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        ASSERT_TRUE(FocusView(View()));
    }

    CZubView* View() const { return Frame()->ActiveView(); }
    ByteString Text(CZubView* v = nullptr) const { return (v ? v : View())->document()->bytes(); }
    Selection Sel(CZubView* v = nullptr) const { return (v ? v : View())->selection(); }

    void SetText(const ByteString& bytes, Offset caret = 0) {
        ASSERT_TRUE(View()->document()->setBytes(bytes));
        View()->setSelection(caret, caret);
    }

    // Gives the view the keyboard focus as a user does: a click on the main
    // window's status bar brings it to the front, where the view had the focus.
    static bool FocusView(CZubView* v) {
        QWidget* main = v->window();
        if (!main->isActiveWindow()) {
            // The message pane: the panes on the right open menus.
            Click(static_cast<CMainFrame*>(main)->MessagePane());
            if (!WaitFor([main] { return main->isActiveWindow(); })) return false;
        }
        v->setFocus();
        return WaitFor([v] { return v->hasFocus(); });
    }

    // Activates the tool's window by a click on it; the view loses the focus on the way.
    bool ActivateTool(ToolWindow* t) {
        ClickBackground(t->Dialog());
        return WaitFor([&] { return t->Dialog()->isActiveWindow() && !View()->hasFocus(); });
    }

    // Opens a tool through its command and waits until its window is active.
    ToolWindow* Open(int id, ToolKind kind) {
        Frame()->Execute(id);
        ToolWindow* t = View()->Tool(kind);
        if (t) WaitFor([t] { return t->Dialog()->isActiveWindow(); });
        return t;
    }

    // An EUC tool on `bytes` in the current window, dragged aside (every tool
    // opens at the same place), then a second window made by `command`.
    // Returns the tool; first and second get the two views.
    ToolWindow* EucToolThenSecondWindow(const char* bytes, int command, CZubView*& first,
                                        CZubView*& second) {
        SetText(Hex(bytes));
        first = View();
        ToolWindow* euc = Open(ID_EUC, ToolKind::Euc);
        if (!euc) return nullptr;
        euc->Dialog()->move(euc->Dialog()->pos() + QPoint(300, 0));
        Frame()->Execute(command);
        if (!WaitFor([&] { return View() != first; })) return nullptr;
        second = View();
        return euc;
    }

    // The caret put at `caret` of `bytes` while the view has the focus, then
    // the focus handed to the tool: what the tool offers there.
    std::vector<std::string> OfferAt(ToolWindow* t, const ByteString& bytes, Offset caret = 0) {
        EXPECT_TRUE(FocusView(View()));
        EXPECT_TRUE(AllDisabled(t)) << "fields must be disabled while the view has the focus";
        SetText(bytes, caret);
        EXPECT_TRUE(ActivateTool(t));
        return Fields(t);
    }

    // A click on a field, waited for until the text or the caret moved.
    void ClickField(ToolWindow* t, int k) {
        const ByteString before = Text();
        const Selection sel = Sel();
        Click(t->Field(k));
        EXPECT_TRUE(WaitFor([&] { return Text() != before || Sel() != sel; }))
            << "field " << 1021 + k << " applied nothing";
    }
};

TEST_F(ToolsTest, SjisOffersTheExampleReadings) {
    SetText(Hex("41 42"));
    ToolWindow* t = Open(ID_SJIS, ToolKind::Sjis);
    ASSERT_TRUE(t);
    for (const WorkedReading& r : kSjisWorked) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(OfferAt(t, Hex(r.bytes)), Expect(r.cand));
        EXPECT_EQ(Sel(), (Selection{0, r.highlight}));
    }
    // A field reads as Shift_JIS text; its tooltip gives the bytes.
    OfferAt(t, Hex("02 20"));
    EXPECT_EQ(t->Field(2)->accessibleName(), QString::fromUtf8("\u3042"));
    EXPECT_EQ(t->Field(2)->toolTip(), QStringLiteral("82 A0"));
}

TEST_F(ToolsTest, EucOffersTheExampleReadings) {
    SetText(Hex("41 42"));
    ToolWindow* t = Open(ID_EUC, ToolKind::Euc);
    ASSERT_TRUE(t);
    for (const WorkedReading& r : kEucWorked) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(OfferAt(t, Hex(r.bytes)), Expect(r.cand));
        EXPECT_EQ(Sel(), (Selection{0, r.highlight}));
    }
}

TEST_F(ToolsTest, GeneralOffersTheWorkedTable) {
    SetText(Hex("41 42"));
    ToolWindow* t = Open(ID_GENERAL, ToolKind::General);
    ASSERT_TRUE(t);
    // The high bits as stored make no difference.
    const WorkedReading highBitsSet = {
        "B0 A1 C1",
        {"30", "B0", "30 21", "30 A1", "B0 21", "B0 A1", "30 21 41", "30 21 C1", "30 A1 41",
         "30 A1 C1", "B0 21 41", "B0 21 C1", "B0 A1 41", "B0 A1 C1"},
        3};
    std::vector<const WorkedReading*> columns;
    for (const WorkedReading& w : kGeneralWorked) columns.push_back(&w);
    columns.push_back(&highBitsSet);
    for (const WorkedReading* c : columns) {
        SCOPED_TRACE(c->bytes);
        EXPECT_EQ(OfferAt(t, Hex(c->bytes)), Expect(c->cand));
        EXPECT_EQ(Sel(), (Selection{0, c->highlight}));
    }
}

TEST_F(ToolsTest, GeneralAppliesStepByStep) {
    SetText(Hex("30 21 41 42"));
    ToolWindow* t = Open(ID_GENERAL, ToolKind::General);
    ASSERT_TRUE(t);
    ASSERT_EQ(Sel(), (Selection{0, 3}));
    ClickField(t, 6);  // field 1027: B0 A1
    EXPECT_EQ(Text(), Hex("B0 A1 41 42"));
    EXPECT_EQ(t->Frame()->m_nPos, 2);
    EXPECT_EQ(Sel(), (Selection{2, 4}));
    EXPECT_EQ(Fields(t), Expect({"41", "C1", "41 42", "41 C2", "C1 42", "C1 C2", "41 42", "41 42",
                                 "41 C2", "41 C2", "C1 42", "C1 42", "C1 C2", "C1 C2"}));
    // The focus never stays in a field: the next click on it is a new choice.
    EXPECT_EQ(QApplication::focusWidget(), t->FocusSink());

    // Field 1031 stands left of 1030, yet each applies its own pattern.
    for (auto [k, result] : {std::pair{9, "30 A1 41 42"}, std::pair{10, "30 A1 C1 42"}}) {
        ASSERT_TRUE(FocusView(View()));
        SetText(Hex("30 21 41 42"));
        ASSERT_TRUE(ActivateTool(t));
        ClickField(t, k);
        EXPECT_EQ(Text(), Hex(result)) << "field " << 1021 + k;
    }

    // Three bytes only: the same click leaves the caret on the last byte.
    ASSERT_TRUE(FocusView(View()));
    SetText(Hex("30 21 41"));
    ASSERT_TRUE(ActivateTool(t));
    ClickField(t, 6);
    EXPECT_EQ(Text(), Hex("B0 A1 41"));
    EXPECT_EQ(Sel(), (Selection{2, 2}));
    EXPECT_TRUE(AllDisabled(t));
}

TEST_F(ToolsTest, StepButtonsStopAtTheEnds) {
    SetText(Hex("41 42 43"), 3);
    ToolWindow* t = Open(ID_GENERAL, ToolKind::General);
    ASSERT_TRUE(t);
    QWidget* sink = t->FocusSink();

    // ">" at the end and "<" at 0 leave the caret; the focus still parks.
    ClickButton(t->StepForwardButton());
    EXPECT_EQ(QApplication::focusWidget(), sink);
    EXPECT_EQ(Sel(), (Selection{3, 3}));
    EXPECT_TRUE(AllDisabled(t));

    // Back from the end: the last byte offers nothing, the one before does.
    ClickButton(t->StepBackButton());
    EXPECT_EQ(Sel(), (Selection{2, 2}));
    EXPECT_TRUE(AllDisabled(t));
    ClickButton(t->StepBackButton());
    EXPECT_EQ(Sel(), (Selection{1, 3}));
    EXPECT_FALSE(AllDisabled(t));
    ClickButton(t->StepBackButton());
    EXPECT_EQ(Sel(), (Selection{0, 3}));
    ClickButton(t->StepBackButton());
    EXPECT_EQ(Sel(), (Selection{0, 3}));
    EXPECT_EQ(QApplication::focusWidget(), sink);

    // The keys ">" and "<" step as the buttons do.
    Key("greater");
    ASSERT_TRUE(WaitFor([&] { return Sel().start == 1; }));
    Key("less");
    ASSERT_TRUE(WaitFor([&] { return Sel().start == 0; }));

    // ">" from the last byte goes to the end and empties the tool.
    ASSERT_TRUE(FocusView(View()));
    View()->setSelection(2, 2);
    ASSERT_TRUE(ActivateTool(t));
    ClickButton(t->StepForwardButton());
    EXPECT_EQ(Sel(), (Selection{3, 3}));
    EXPECT_TRUE(AllDisabled(t));
    EXPECT_EQ(Text(), Hex("41 42 43"));
}

TEST_F(ToolsTest, SameFieldTwiceAppliesTwiceAndTabChoosesToo) {
    SetText(Hex("24 22 24 22 41 42 41"));
    ToolWindow* t = Open(ID_EUC, ToolKind::Euc);
    ASSERT_TRUE(t);
    ClickField(t, 2);
    ClickField(t, 2);
    EXPECT_EQ(Text(), Hex("A4 A2 A4 A2 41 42 41"));
    EXPECT_EQ(Sel(), (Selection{4, 6}));

    // Shift+Tab from the focus sink lands on the last field: a choice.
    Key("shift+Tab");
    ASSERT_TRUE(WaitFor([&] { return Sel().start == 6; }));
    EXPECT_EQ(Text(), Hex("A4 A2 A4 A2 C1 C2 41"));
    EXPECT_EQ(QApplication::focusWidget(), t->FocusSink());

    // Tab walks ">", "<", then the first field, which applies its 7-bit form.
    ASSERT_TRUE(FocusView(View()));
    View()->setSelection(0, 0);
    ASSERT_TRUE(ActivateTool(t));
    Key("Tab");
    Key("Tab");
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == t->StepBackButton(); }));
    EXPECT_EQ(Sel(), (Selection{0, 2})) << "the buttons only take the focus";
    Key("Tab");
    ASSERT_TRUE(WaitFor([&] { return Sel().start == 1; }));
    EXPECT_EQ(Text(), Hex("24 A2 A4 A2 C1 C2 41"));
}

TEST_F(ToolsTest, ClickOnADisabledFieldWakesTheToolAndTheNextClickApplies) {
    SetText(Hex("02 20 41"));
    ToolWindow* t = Open(ID_SJIS, ToolKind::Sjis);
    ASSERT_TRUE(t);
    ASSERT_TRUE(FocusView(View()));
    ASSERT_TRUE(AllDisabled(t));

    Click(t->Field(2));
    ASSERT_TRUE(WaitFor([&] { return t->Dialog()->isActiveWindow() && !AllDisabled(t); }));
    EXPECT_EQ(Text(), Hex("02 20 41"));
    EXPECT_EQ(Sel(), (Selection{0, 2}));

    ClickField(t, 2);
    EXPECT_EQ(Text(), Hex("82 A0 41"));
}

TEST_F(ToolsTest, OpeningRulesEscAndClosingTheView) {
    SetText(Hex("30 21 41"));
    CZubDoc* doc = ActiveDoc();
    ToolWindow* sjis = Open(ID_SJIS, ToolKind::Sjis);
    ASSERT_TRUE(sjis);
    EXPECT_TRUE(doc->IsModified()) << "opening a tool marks the document";
    QPointer<QDialog> sjisDialog = sjis->Dialog();
    EXPECT_EQ(sjisDialog->pos(), Frame()->MdiArea()->viewport()->mapToGlobal(QPoint()));

    // The open tool again: nothing happens, not even the mark.
    doc->SetModifiedFlag(false);
    ASSERT_TRUE(FocusView(View()));
    Frame()->Execute(ID_SJIS);
    EXPECT_EQ(View()->Tool(ToolKind::Sjis), sjis);
    EXPECT_FALSE(doc->IsModified());

    // Another tool replaces it, analyses at once and marks the document.
    ToolWindow* euc = Open(ID_EUC, ToolKind::Euc);
    ASSERT_TRUE(euc);
    EXPECT_EQ(View()->Tool(ToolKind::Sjis), nullptr);
    EXPECT_TRUE(WaitFor([&] { return sjisDialog.isNull(); }));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Fields(euc), Expect({"30", "B0 A1"}));

    // Esc closes the tool and empties the slot; the command then opens a new one.
    QPointer<QDialog> eucDialog = euc->Dialog();
    Key("Escape");
    ASSERT_TRUE(WaitFor([&] { return eucDialog.isNull(); }));
    EXPECT_EQ(View()->Tool(ToolKind::Euc), nullptr);
    ASSERT_TRUE(FocusView(View()));
    ToolWindow* again = Open(ID_EUC, ToolKind::Euc);
    ASSERT_TRUE(again);

    // Enter takes the likely reading, here "0" as it stands, and steps over
    // it; the tool neither hides nor leaves its slot (a hidden tool in the
    // slot could never be opened again).
    Key("Return");
    Key("shift+Tab");
    ASSERT_TRUE(WaitFor([&] { return Text() == Hex("30 A1 C1"); }));
    EXPECT_TRUE(again->Dialog()->isVisible());
    EXPECT_EQ(View()->Tool(ToolKind::Euc), again);

    // Close from the window frame is Cancel.
    QPointer<QDialog> closed = again->Dialog();
    closed->close();
    EXPECT_EQ(View()->Tool(ToolKind::Euc), nullptr);
    ASSERT_TRUE(WaitFor([&] { return closed.isNull(); }));
    ASSERT_TRUE(FocusView(View()));
    again = Open(ID_EUC, ToolKind::Euc);
    ASSERT_TRUE(again);

    // Closing the document window takes its tool along.
    QPointer<QDialog> lastDialog = again->Dialog();
    doc->SetModifiedFlag(false);
    Frame()->Execute(ID_FILE_CLOSE);
    EXPECT_TRUE(WaitFor([&] { return lastDialog.isNull(); }));
}

TEST_F(ToolsTest, TwoDocumentWindowsEachKeepTheirOwnTool) {
    CZubView *first = nullptr, *second = nullptr;
    ToolWindow* euc = EucToolThenSecondWindow("24 22 41", ID_FILE_NEW, first, second);
    ASSERT_TRUE(euc);
    ASSERT_TRUE(FocusView(second));
    SetText(Hex("02 20 41"));
    ToolWindow* sjis = Open(ID_SJIS, ToolKind::Sjis);
    ASSERT_TRUE(sjis);
    EXPECT_EQ(first->Tool(ToolKind::Euc), euc) << "another view's tool stays open";
    EXPECT_EQ(second->Tool(ToolKind::Euc), nullptr);

    // The first view's tool writes the first text, though the second window is current.
    ASSERT_TRUE(ActivateTool(euc));
    ASSERT_EQ(Fields(euc), Expect({"24", "A4 A2"}));
    Click(euc->Field(2));
    ASSERT_TRUE(WaitFor([&] { return Text(first) == Hex("A4 A2 41"); }));
    EXPECT_EQ(Text(second), Hex("02 20 41"));
    EXPECT_EQ(View(), second);

    ASSERT_TRUE(ActivateTool(sjis));
    Click(sjis->Field(2));
    ASSERT_TRUE(WaitFor([&] { return Text(second) == Hex("82 A0 41"); }));
    EXPECT_EQ(Text(first), Hex("A4 A2 41"));
}

TEST_F(ToolsTest, AnEditInAnotherWindowOnTheDocumentRenewsTheOffer) {
    CZubView *first = nullptr, *second = nullptr;
    ToolWindow* euc = EucToolThenSecondWindow("24 22 41 42", ID_WINDOW_NEW, first, second);
    ASSERT_TRUE(euc);
    ASSERT_TRUE(ActivateTool(euc));
    ASSERT_EQ(Fields(euc), Expect({"24", "A4 A2"}));

    // The user types in the other window: the bytes under the offer shift.
    // The old offer goes at once; the new one is for the bytes now at the caret.
    ASSERT_TRUE(FocusView(second));
    second->setSelection(0, 0);
    ASSERT_TRUE(second->insertBytes("x"));
    EXPECT_TRUE(AllDisabled(euc));
    ASSERT_TRUE(WaitFor([&] { return !AllDisabled(euc); }));
    const Offset p = Sel(first).start;
    const ByteString bytes = Text(first).substr(static_cast<size_t>(p), 2);
    ByteString pair = bytes;
    for (char& b : pair) b = static_cast<char>(b | 0x80);
    EXPECT_EQ(Show(euc->Field(2)->Bytes()), Show(pair));

    ASSERT_TRUE(ActivateTool(euc));
    ClickField(euc, 2);
    EXPECT_EQ(Show(Text(first).substr(static_cast<size_t>(p), 2)), Show(pair));
    EXPECT_EQ(Text(first).size(), 5u);
}

// A user with a message whose high bits a mail path stripped: opens it, opens
// the tool and clicks, at each place, the field that reads right (or ">"
// where none does), until the message is whole again.
TEST_F(ToolsTest, StrippedMessagesAreRepairedByClickingOnly) {
    struct Case {
        const char* stripped;
        const char* original;
        int command;
        ToolKind kind;
    };
    const Case cases[] = {
        {"message_sjis_stripped.txt", "message_sjis.txt", ID_SJIS, ToolKind::Sjis},
        {"message_eucjp_stripped.txt", "message_eucjp.txt", ID_EUC, ToolKind::Euc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stripped);
        const QString path =
            WriteFile(QString::fromLatin1(c.stripped),
                      ReadFile(QStringLiteral(SKARVEL_TEST_DATA "/") + c.stripped));
        const QByteArray raw = ReadFile(QStringLiteral(SKARVEL_TEST_DATA "/") + c.original);
        const ByteString original(raw.constData(), static_cast<size_t>(raw.size()));
        ASSERT_TRUE(app->OpenDocumentFile(path));
        ASSERT_TRUE(FocusView(View()));
        View()->setSelection(0, 0);
        ToolWindow* t = Open(c.command, c.kind);
        ASSERT_TRUE(t);

        const Offset n = static_cast<Offset>(original.size());
        int clicks = 0;
        while (Sel().start < n - 1 && clicks < 400) {
            ++clicks;
            const Offset p = Sel().start;
            int choice = 0;
            size_t best = 0;
            for (int k = 1; k <= t->FieldCount(); ++k) {
                const ByteString& cand = t->Field(k)->Bytes();
                if (t->Field(k)->isEnabled() && cand.size() > best &&
                    original.compare(static_cast<size_t>(p), cand.size(), cand) == 0) {
                    choice = k;
                    best = cand.size();
                }
            }
            if (choice) {
                ClickField(t, choice);
            } else {
                ClickButton(t->StepForwardButton());
                ASSERT_EQ(Sel().start, p + 1);
            }
        }
        EXPECT_EQ(Text(), original);
        EXPECT_TRUE(ActiveDoc()->IsModified());
        ActiveDoc()->SetModifiedFlag(false);
        Frame()->Execute(ID_FILE_CLOSE);
        QTest::qWait(100);
    }
}

// What the window manager is told of a tool window (xprop's line for `atom`).
QString WindowProperty(QWidget* w, const char* atom) {
    QProcess p;
    p.start(QStringLiteral("xprop"),
            {"-id", QString::number(w->winId()), QString::fromLatin1(atom)});
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// Each tool is a small fixed tool window: a utility window with a close box
// only, wide enough for its caption. Three undecodable bytes in a field are
// boxes whose digits can be read, and a caret on the first line, where the
// tool stands, is scrolled out from under it.
TEST_F(ToolsTest, SmallFixedToolWindowsKeepTheCaretLineInSight) {
    const struct {
        int command;
        ToolKind kind;
    } tools[] = {
        {ID_SJIS, ToolKind::Sjis}, {ID_EUC, ToolKind::Euc}, {ID_GENERAL, ToolKind::General}};
    for (const auto& tool : tools) {
        ASSERT_TRUE(FocusView(View()));
        SetText(Hex("41 42 0D 0A 43 44"), 0);
        ToolWindow* t = Open(tool.command, tool.kind);
        ASSERT_TRUE(t);
        QDialog* dlg = t->Dialog();
        SCOPED_TRACE(dlg->windowTitle().toStdString());
        ASSERT_TRUE(WaitFor([&] { return !View()->hasFocus(); }));
        QApplication::processEvents();

        const Qt::WindowFlags flags = dlg->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(WindowProperty(dlg, "_NET_WM_WINDOW_TYPE")
                        .contains(QStringLiteral("= _NET_WM_WINDOW_TYPE_UTILITY")));
        // Motif decorations: flags, functions, decorations; no minimize (0x20)
        // or maximize (0x40) box.
        const QStringList motif =
            WindowProperty(dlg, "_MOTIF_WM_HINTS").section(u'=', 1).split(u',');
        ASSERT_GE(motif.size(), 3);
        EXPECT_EQ(motif[2].trimmed().toUInt(nullptr, 16) & 0x60, 0u);
        QFont bold = dlg->font();
        bold.setBold(true);
        EXPECT_GT(dlg->width(), QFontMetrics(bold).horizontalAdvance(dlg->windowTitle()) + 60);

        // The caret's line, in screen coordinates, lies clear of the tool.
        const QRect caret = View()->caretRect();
        const QRect line(View()->viewport()->mapToGlobal(QPoint(0, caret.top())),
                         QSize(View()->viewport()->width(), caret.height()));
        EXPECT_FALSE(dlg->frameGeometry().intersects(line));

        // Bytes that none of the encodings decodes.
        t->SetFieldText(1, Hex(tool.kind == ToolKind::General ? "80 81 82" : "FF 80 FF"));
        const CandidateField::Drawing d = t->Field(1)->Layout();
        ASSERT_EQ(d.pieces.size(), 3u);
        EXPECT_GE(QFontInfo(d.digits).pixelSize(), 9);
        for (const CandidateField::Piece& p : d.pieces) {
            EXPECT_TRUE(p.boxed);
            EXPECT_TRUE(d.area.contains(p.rect)) << p.text.toStdString();
        }
        t->OnCancel();
        QTest::qWait(50);
    }
}

// Pictures of the three tools over a damaged message, for the documentation.
TEST_F(ToolsTest, Screenshots) {
    const QByteArray dir = qgetenv("SKARVEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "SKARVEL_SCREENSHOT_DIR not set";
    QDir().mkpath(QString::fromLocal8Bit(dir));
    struct Shot {
        const char* file;
        const char* png;
        int command;
        ToolKind kind;
        Offset caret;
    };
    const Shot shots[] = {
        {"message_sjis_stripped.txt", "tool_sjis.png", ID_SJIS, ToolKind::Sjis, 29},
        {"message_eucjp_stripped.txt", "tool_euc.png", ID_EUC, ToolKind::Euc, 14},
        {"message_eucjp_stripped.txt", "tool_general.png", ID_GENERAL, ToolKind::General, 20},
    };
    Frame()->Execute(ID_FILE_CLOSE);
    for (const Shot& s : shots) {
        const QString path = WriteFile(QString::fromLatin1(s.file),
                                       ReadFile(QStringLiteral(SKARVEL_TEST_DATA "/") + s.file));
        ASSERT_TRUE(app->OpenDocumentFile(path));
        if (auto* w = Frame()->MdiArea()->currentSubWindow()) w->showMaximized();
        // The General tool shows its candidates as the view shows the text.
        if (s.kind == ToolKind::General) View()->setCodec(DisplayCodec::EucJp);
        ASSERT_TRUE(FocusView(View()));
        View()->setSelection(s.caret, s.caret);
        ToolWindow* t = Open(s.command, s.kind);
        ASSERT_TRUE(t);
        QTest::qWait(300);
        const QString png = QString::fromLocal8Bit(dir) + '/' + s.png;
        const QRect r = Frame()->frameGeometry();
        const QString crop =
            QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        EXPECT_EQ(QProcess::execute(QStringLiteral("import"),
                                    {"-window", "root", "-crop", crop, "+repage", png}),
                  0);
        ActiveDoc()->SetModifiedFlag(false);
        Frame()->Execute(ID_FILE_CLOSE);
        QTest::qWait(100);
    }
}

}  // namespace

SKARVEL_GUI_TEST_MAIN()
