// The Shift-JIS, EUC and General tools on a real X server, with the model's advice:
// the field that holds the likely reading is marked, and Enter in the tool
// window takes it. Every key goes through the X server (xdotool), as a
// user's keys do.

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTest>

#include "ShellFixture.h"
#include "XInput.h"
#include "recover/Recover.h"
#include "tools/CandidateField.h"
#include "tools/ToolWindow.h"

using namespace skarvel;
using namespace skarvel::test;

namespace {

int MarkedField(ToolWindow* t) {
    int marked = 0;
    for (int k = 1; k <= t->FieldCount(); ++k)
        if (t->Field(k)->IsMarked()) marked = marked ? -1 : k;  // -1: more than one
    return marked;
}

class RecoverToolsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Start();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }

    CZubView* View() const { return Frame()->ActiveView(); }
    ByteString Text() const { return View()->document()->bytes(); }
    Selection Sel() const { return View()->selection(); }

    // New bytes and caret in the view, the tool `id` opened on them and active.
    // An open tool closes first, as Esc closes it, and the main window comes
    // to the front again by a click, as a user brings it.
    ToolWindow* OpenOn(const ByteString& bytes, Offset caret, int id, ToolKind kind) {
        for (ToolKind open : kToolOrder) {
            if (ToolWindow* t = View()->Tool(open)) {
                QPointer<QDialog> dialog = t->Dialog();
                Key("Escape");
                if (!WaitFor([&] { return dialog.isNull(); })) return nullptr;
            }
        }
        QWidget* main = Frame();
        if (!main->isActiveWindow()) {
            const QPoint g =
                Frame()->MessagePane()->mapToGlobal(Frame()->MessagePane()->rect().center());
            Xdo({"mousemove", QString::number(g.x()), QString::number(g.y()), "click", "1"});
            if (!WaitFor([main] { return main->isActiveWindow(); })) return nullptr;
        }
        EXPECT_TRUE(View()->document()->setBytes(bytes));
        View()->setSelection(caret, caret);
        Frame()->Execute(id);
        ToolWindow* t = View()->Tool(kind);
        if (t && !WaitFor([t] { return t->Dialog()->isActiveWindow(); })) return nullptr;
        return t;
    }

    // Enter in the tool, waited for until the text or the caret moved.
    void Enter() {
        const ByteString before = Text();
        const Selection sel = Sel();
        Key("Return");
        EXPECT_TRUE(WaitFor([&] { return Text() != before || Sel() != sel; }))
            << "Enter did nothing at " << sel.start;
    }
};

// What the tool shows at its position: exactly the candidates of its rule,
// each enabled as it holds one, and the mark on the field whose reading the
// model prefers there, on no field where it would leave the bytes.
void ExpectAdvice(ToolWindow* t, StrippedEncoding encoding, const ByteString& text) {
    const Offset p = t->Frame()->m_nPos;
    SCOPED_TRACE(testing::Message() << "at " << p);
    const CandidateSet offer = ComputeCandidates(t->Frame()->Kind(), text, p);
    for (int k = 1; k <= t->FieldCount(); ++k) {
        const ByteString& cand = offer.cand[static_cast<size_t>(k - 1)];
        EXPECT_EQ(HexBytes(t->Field(k)->Bytes()), HexBytes(cand)) << "field " << 1021 + k;
        EXPECT_EQ(t->Field(k)->isEnabled(), !cand.empty()) << "field " << 1021 + k;
    }
    const PreferredReading r = PreferredReadingAt(text, encoding, p);
    EXPECT_EQ(MarkedField(t), r.bLeave ? 0 : r.candidate);
}

// A user with a message whose high bits a mail path stripped opens the tool
// at its start and presses Enter until the message is whole again.
TEST_F(RecoverToolsTest, EnterRepairsAStrippedMessage) {
    struct Case {
        const char* stripped;
        const char* original;
        int command;
        ToolKind kind;
        StrippedEncoding encoding;
        DisplayCodec shownAs;
    };
    const Case cases[] = {
        {"message_sjis_stripped.txt", "message_sjis.txt", ID_SJIS, ToolKind::Sjis,
         StrippedEncoding::ShiftJis, DisplayCodec::ShiftJis},
        {"message_eucjp_stripped.txt", "message_eucjp.txt", ID_EUC, ToolKind::Euc,
         StrippedEncoding::EucJp, DisplayCodec::EucJp},
    };
    bool sawMark = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stripped);
        const QString data = QStringLiteral(SKARVEL_TEST_DATA "/");
        const QByteArray stripped = ReadFile(data + c.stripped);
        const QByteArray raw = ReadFile(data + c.original);
        const ByteString original(raw.constData(), static_cast<size_t>(raw.size()));
        ToolWindow* t =
            OpenOn(ByteString(stripped.constData(), static_cast<size_t>(stripped.size())), 0,
                   c.command, c.kind);
        ASSERT_TRUE(t);

        const Offset n = static_cast<Offset>(original.size());
        int presses = 0;
        while (Sel().start < n - 1 && presses < 300 && !HasFailure()) {
            ++presses;
            ExpectAdvice(t, c.encoding, Text());
            const Offset p = t->Frame()->m_nPos;
            if (const int k = MarkedField(t); k > 0) {
                // The mark is on the field that gives the original back.
                const ByteString& cand = t->Field(k)->Bytes();
                EXPECT_EQ(HexBytes(original.substr(static_cast<size_t>(p), cand.size())),
                          HexBytes(cand))
                    << "at " << p;
                if (!sawMark) {
                    // And it shows: the field looks different without it.
                    sawMark = true;
                    const QImage marked = t->Field(k)->grab().toImage();
                    t->Field(k)->SetMarked(false);
                    EXPECT_NE(t->Field(k)->grab().toImage(), marked);
                    t->Field(k)->SetMarked(true);
                }
            }
            Enter();
            // Enter leaves the focus where a click on a field leaves it.
            EXPECT_EQ(QApplication::focusWidget(), t->FocusSink());
        }
        EXPECT_EQ(HexBytes(Text()), HexBytes(original));
        // The window, in Auto, followed the tool's writes to the encoding.
        EXPECT_EQ(View()->codec(), c.shownAs);
        Frame()->UpdateCommandUI();
        EXPECT_TRUE(Frame()->Action(ID_CODEC_AUTO)->isChecked());
        EXPECT_TRUE(ActiveDoc()->IsModified());
        EXPECT_EQ(View()->Tool(c.kind), t) << "the tool stays open";
        EXPECT_TRUE(t->Dialog()->isVisible());
    }
    EXPECT_TRUE(sawMark);
}

// An ordinary Unix mail (English headers, LF line ends, blank lines, a
// table set with tabs), stripped: Enter from its start to its end in each
// tool gives byte for byte what the one-step recovery gives, which is the
// mail as it was sent.
TEST_F(RecoverToolsTest, EnterThroughAStrippedMailGivesTheRecovery) {
    struct Case {
        const char* file;
        int command;
        ToolKind kind;
        StrippedEncoding encoding;
    };
    const Case cases[] = {
        {"mail_lf_sjis.txt", ID_SJIS, ToolKind::Sjis, StrippedEncoding::ShiftJis},
        {"mail_lf_eucjp.txt", ID_EUC, ToolKind::Euc, StrippedEncoding::EucJp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray raw = ReadFile(QStringLiteral(SKARVEL_TEST_DATA "/") + c.file);
        const ByteString original(raw.constData(), static_cast<size_t>(raw.size()));
        ByteString stripped = original;
        for (char& b : stripped) b = static_cast<char>(b & 0x7F);
        const ByteString recovered = RecoverStrippedHighBits(stripped, c.encoding);
        ToolWindow* t = OpenOn(stripped, 0, c.command, c.kind);
        ASSERT_TRUE(t);
        const Offset n = static_cast<Offset>(stripped.size());
        int presses = 0;
        while (Sel().start < n - 1 && presses < 1000 && !HasFailure()) {
            ++presses;
            Enter();
        }
        EXPECT_EQ(HexBytes(Text()), HexBytes(recovered));
        EXPECT_EQ(HexBytes(Text()), HexBytes(original));
    }
}

// The General tool advises in the encoding the window shows: with Latin-1
// on show (which Windows-1252 covers), Enter from the start of stripped
// Western European text to its end gives the text as it was sent.
TEST_F(RecoverToolsTest, GeneralToolEnterRecoversTheShownEncoding) {
    const ByteString original =
        "Le r\xE9pertoire personnel est cr\xE9\xE9.\r\nDie Gr\xF6\xDF"
        "e der Datei ist unbekannt.\r\n";
    ByteString stripped = original;
    for (char& b : stripped) b = static_cast<char>(b & 0x7F);
    ToolWindow* t = OpenOn(stripped, 0, ID_GENERAL, ToolKind::General);
    ASSERT_TRUE(t);
    View()->setCodec(DisplayCodec::Latin1);
    t->Frame()->Refresh();
    bool sawMark = false;
    const Offset n = static_cast<Offset>(stripped.size());
    int presses = 0;
    while (Sel().start < n - 1 && presses < 200 && !HasFailure()) {
        ++presses;
        sawMark = sawMark || MarkedField(t) > 0;
        Enter();
    }
    EXPECT_TRUE(sawMark);
    EXPECT_EQ(HexBytes(Text()),
              HexBytes(RecoverStrippedHighBits(stripped, StrippedEncoding::Windows1252)));
    EXPECT_EQ(HexBytes(Text()), HexBytes(original));
}

// Where the model reads the bytes as they stand, no field is marked and
// Enter steps over the character; the General tool on an encoding that
// recovery does not know (UTF-8) has no model, and Enter means nothing there.
TEST_F(RecoverToolsTest, EnterWhereTheBytesStandStepsOverTheCharacter) {
    struct Row {
        const char* name;
        int command;
        ToolKind kind;
        const char* bytes;
        Offset caret;
        Selection after;  // after Enter
    };
    const Row rows[] = {
        // An intact two-byte character: the tool offers nothing, Enter skips it whole.
        {"intact kanji", ID_SJIS, ToolKind::Sjis, "82 A0 82 A2 0D 0A", 0, {2, 2}},
        // "0!" at the start of plain text: field 1022 shows "0" as it stands.
        {"plain text", ID_EUC, ToolKind::Euc, "30 21 41 42 43", 0, {1, 3}},
        {"general", ID_GENERAL, ToolKind::General, "30 21 41", 0, {0, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ToolWindow* t = OpenOn(Hex(r.bytes), r.caret, r.command, r.kind);
        ASSERT_TRUE(t);
        if (r.kind == ToolKind::General) {
            View()->setCodec(DisplayCodec::Utf8);
            t->Frame()->Refresh();
        }
        EXPECT_EQ(MarkedField(t), 0);
        if (r.kind == ToolKind::General) {
            Key("Return");
            // Shift+Tab lands on the last field, which applies: proof that
            // Enter was handled first, and handled as nothing.
            Key("shift+Tab");
            ASSERT_TRUE(WaitFor([&] { return Text() != Hex(r.bytes); }));
            EXPECT_EQ(HexBytes(Text()), HexBytes(Hex("B0 A1 C1")));
        } else {
            Enter();
            EXPECT_EQ(Sel(), r.after);
            EXPECT_EQ(HexBytes(Text()), HexBytes(Hex(r.bytes)));
        }
        EXPECT_EQ(View()->Tool(r.kind), t);
    }
}

}  // namespace

SKARVEL_GUI_TEST_MAIN()
