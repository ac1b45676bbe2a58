// The byte-exact text view on real widgets, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <random>

#include "framework/print/ByteTextPrintSource.h"
#include "framework/text/ByteDocument.h"
#include "framework/text/ByteTextView.h"
#include "framework/text/DisplayCodec.h"
#include "framework/text/ViewEditBuffer.h"

using namespace skarvel;

namespace {

// Cells as text: characters as themselves, boxes as <label>, tabs as <TAB>.
std::string Render(DisplayCodec codec, const ByteString& bytes, std::vector<Offset> restarts = {}) {
    std::vector<Cell> cells;
    SplitCells(codec, bytes, 0, static_cast<Offset>(bytes.size()), restarts, ShiftState::Ascii,
               cells);
    QString out;
    for (const Cell& c : cells) {
        if (c.kind == CellKind::Char)
            out += QString::fromUcs4(&c.ch, 1);
        else if (c.kind == CellKind::Tab)
            out += "<TAB>";
        else
            out += "<" + CellLabel(c, bytes) + ">";
    }
    return out.toStdString();
}

ByteString Bytes(const char* s, size_t n) { return ByteString(s, n); }
#define B(lit) Bytes(lit, sizeof(lit) - 1)

void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, key, mods);
}

void Commit(QWidget* w, const QString& text) {
    QInputMethodEvent e(QString(), {});
    e.setCommitString(text);
    QApplication::sendEvent(w, &e);
}

struct ViewFixture : ::testing::Test {
    ByteDocument doc;
    ByteTextView view;
    ViewFixture() {
        view.setDocument(&doc);
        view.resize(400, 300);
    }
    void Set(const ByteString& bytes, DisplayCodec codec = DisplayCodec::Latin1) {
        ASSERT_TRUE(doc.setBytes(bytes));
        view.setCodec(codec);
    }
};

}  // namespace

// ---- cells ----------------------------------------------------------------

TEST(Cells, SplitTable) {
    struct Case {
        DisplayCodec codec;
        ByteString bytes;
        std::vector<Offset> restarts;
        std::string cells;
    };
    const Case cases[] = {
        {DisplayCodec::Latin1, B("\xE9\x85\x00\x7F\tA\x1B"), {}, "é<x85><NUL><DEL><TAB>A<ESC>"},
        {DisplayCodec::EucJp, B("\xA4\xA2\x8E\xB1\x8F\xB0\xA1"), {}, "あｱ丂"},
        // A stray single-shift byte and a lead byte without its trail.
        {DisplayCodec::EucJp,
         B("\x8E"
           "A\xA4"),
         {},
         "<x8E>A<xA4>"},
        // Restart inside a character: the lead byte alone, then what follows decodes anew.
        {DisplayCodec::EucJp, B("\xA4\xA2\xA4\xA2"), {1}, "<xA4>△<xA2>"},
        {DisplayCodec::ShiftJis, B("\x82\xA0\xB1\x80\xFD"), {}, "あｱ<x80><xFD>"},
        {DisplayCodec::ShiftJis, B("\x82 \x85\x40"), {}, "<x82> <x85>@"},
        {DisplayCodec::Iso2022Jp, B("\x1B$B$\"\x1B(BA"), {}, "<ESC $B>あ<ESC (B>A"},
        {DisplayCodec::Iso2022Jp, B("\x1B$B$"), {}, "<ESC $B><x24>"},
        {DisplayCodec::Iso2022Jp, B("\x1Bx\xA4"), {}, "<ESC>x<xA4>"},
        {DisplayCodec::Iso2022Jp, B("\x1B(I1\x1B(J\\~"), {}, "<ESC (I>ｱ<ESC (J>¥‾"},
        {DisplayCodec::Utf8, B("\xE3\x81\x82\xF0\x9F\x98\x80"), {}, "あ😀"},
        {DisplayCodec::Utf8,
         B("\xC0\x80\xE3\x81\xED\xA0\x80"),
         {},
         "<xC0><x80><xE3><x81><xED><xA0><x80>"},
        // Characters that draw nothing are boxed, so no byte is ever invisible.
        {DisplayCodec::Utf8,
         B("\xEF\xBB\xBF"
           "e\xCC\x81\xC2\x85"),
         {},
         "<U+FEFF>e<U+0301><U+0085>"},
        {DisplayCodec::Latin1, B("\xAD\xA0"), {}, "<U+00AD>\u00a0"},
        // The encodings of recovered Korean, Chinese, Russian and Western text:
        // pairs where the encoding defines them, every other byte boxed.
        {DisplayCodec::EucKr, B("\xC7\xD1\xB1\xDB A\xB0"), {}, "한글 A<xB0>"},
        {DisplayCodec::EucKr, B("\xC7\xD1"), {1}, "<xC7><xD1>"},
        {DisplayCodec::Gb2312, B("\xC4\xE3\xBA\xC3\x80"), {}, "你好<x80>"},
        {DisplayCodec::Big5, B("\xA4\xA4\xA4\xE5\xA4\x40"), {}, "中文一"},
        {DisplayCodec::Koi8R, B("\xF0\xD2\xC9\xD7\xC5\xD4"), {}, "Привет"},
        {DisplayCodec::Windows1252, B("\x80\x81\x9F\xE9\x1B"), {}, "€<x81>Ÿé<ESC>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Render(c.codec, c.bytes, c.restarts), c.cells)
            << DisplayCodecName(c.codec).toStdString() << " " << ::testing::PrintToString(c.bytes);
}

TEST(Cells, TileTheBytesAndNeverCrossARestart) {
    std::mt19937 rng(7);
    for (DisplayCodec codec : AllDisplayCodecs()) {
        for (int round = 0; round < 300; ++round) {
            ByteString bytes(rng() % 40, '\0');
            for (char& b : bytes) b = static_cast<char>(rng() % 4 == 0 ? 0x1B + rng() % 16 : rng());
            std::vector<Offset> restarts;
            if (!bytes.empty()) restarts = {static_cast<Offset>(rng() % bytes.size())};
            std::vector<Cell> cells;
            SplitCells(codec, bytes, 0, static_cast<Offset>(bytes.size()), restarts,
                       ShiftState::Ascii, cells);
            Offset at = 0;
            for (const Cell& c : cells) {
                ASSERT_EQ(c.start, at);
                ASSERT_GE(c.length, 1);
                for (Offset r : restarts) ASSERT_FALSE(r > c.start && r < c.start + c.length);
                at += c.length;
            }
            ASSERT_EQ(at, static_cast<Offset>(bytes.size()));
        }
    }
}

TEST(Codec, EncodeRefusesWhatItCannotShowBack) {
    struct Case {
        DisplayCodec codec;
        QString text;
        std::optional<ByteString> bytes;
    };
    const Case cases[] = {
        {DisplayCodec::EucJp, "漢字", B("\xB4\xC1\xBB\xFA")},
        {DisplayCodec::ShiftJis, "あ", B("\x82\xA0")},
        {DisplayCodec::Iso2022Jp, "aあ", B("a\x1B$B$\"\x1B(B")},
        {DisplayCodec::Latin1, "é", B("\xE9")},
        {DisplayCodec::Utf8, "😀", B("\xF0\x9F\x98\x80")},
        {DisplayCodec::Latin1, "a漢", std::nullopt},
        {DisplayCodec::ShiftJis, "é", std::nullopt},
        {DisplayCodec::Latin1, QString(QChar(0x85)), std::nullopt},  // would show as x85
        {DisplayCodec::Utf8, QString(QChar(0xD800)), std::nullopt},
        {DisplayCodec::EucKr, "한글", B("\xC7\xD1\xB1\xDB")},
        {DisplayCodec::Big5, "中文", B("\xA4\xA4\xA4\xE5")},
        {DisplayCodec::Koi8R, "Привет", B("\xF0\xD2\xC9\xD7\xC5\xD4")},
        {DisplayCodec::Windows1252, "€é", B("\x80\xE9")},
        {DisplayCodec::Gb2312, "あ汉", B("\xA4\xA2\xBA\xBA")},
        {DisplayCodec::Koi8R, "é", std::nullopt},
        {DisplayCodec::Gb2312, "漢", std::nullopt},  // traditional: no GB2312 character
    };
    for (const Case& c : cases) {
        QString bad;
        EXPECT_EQ(EncodeText(c.codec, c.text, &bad), c.bytes) << c.text.toStdString();
        if (!c.bytes) {
            EXPECT_FALSE(bad.isEmpty());
        }
    }
}

TEST(Codec, DetectsJapaneseEncodings) {
    const ByteString euc = *EncodeText(
        DisplayCodec::EucJp, "日本語の文章を正しく判定できるかどうかを確かめるための文です。");
    const ByteString sjis = *EncodeText(
        DisplayCodec::ShiftJis, "日本語の文章を正しく判定できるかどうかを確かめるための文です。");
    EXPECT_EQ(DetectDisplayCodec(euc), DisplayCodec::EucJp);
    EXPECT_EQ(DetectDisplayCodec(sjis), DisplayCodec::ShiftJis);
    EXPECT_EQ(DetectDisplayCodec(B("plain ascii")), DisplayCodec::Latin1);
    EXPECT_EQ(DetectDisplayCodec({}), DisplayCodec::Latin1);
}

// Recovery and automatic repair name the encoding of their result as ICU
// does, by any alias; the window must find the codec that shows it.
TEST(Codec, FoundByAnyIcuAlias) {
    const std::pair<const char*, std::optional<DisplayCodec>> cases[] = {
        {"EUC-JP", DisplayCodec::EucJp},
        {"Shift_JIS", DisplayCodec::ShiftJis},
        {"windows-31j", DisplayCodec::ShiftJis},
        {"ISO-2022-JP", DisplayCodec::Iso2022Jp},
        {"utf-8", DisplayCodec::Utf8},
        {"EUC-KR", DisplayCodec::EucKr},
        {"EUC-CN", DisplayCodec::Gb2312},
        {"GB2312", DisplayCodec::Gb2312},
        {"Big5", DisplayCodec::Big5},
        {"koi8-r", DisplayCodec::Koi8R},
        {"cp1252", DisplayCodec::Windows1252},
        {"ISO-8859-1", DisplayCodec::Latin1},
        {"windows-1251", std::nullopt},
        {"no-such-encoding", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, codec] : cases) EXPECT_EQ(DisplayCodecForIcuName(name), codec) << name;
}

// ---- the document -----------------------------------------------------------

TEST(Document, LineStartsMatchASimpleScan) {
    std::mt19937 rng(3);
    for (int round = 0; round < 200; ++round) {
        ByteString bytes(rng() % 30, 'a');
        for (char& b : bytes) b = "a\r\n"[rng() % 3];
        ByteDocument doc;
        doc.setBytes(bytes);
        std::vector<Offset> expect{0};
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
            if (bytes[i] == '\r' || bytes[i] == '\n') expect.push_back(static_cast<Offset>(i + 1));
        }
        ASSERT_EQ(doc.lineStarts(), expect) << ::testing::PrintToString(bytes);
        for (Offset l = 0; l < doc.lineCount(); ++l) {
            const Offset end = doc.lineContentEnd(l);
            ASSERT_TRUE(end == static_cast<Offset>(bytes.size()) ||
                        bytes[static_cast<size_t>(end)] == '\r' ||
                        bytes[static_cast<size_t>(end)] == '\n');
        }
    }
}

// Counting lines is linear whatever the line ends: a text without CR (mail
// as it is stored on Linux) must not be searched for one once per line. The
// quickest of several runs of each keeps a busy machine from deciding.
TEST(Document, LineRecountWithoutCrCostsNoMoreThanWithCrLf) {
    auto fastestRecount = [](const ByteString& bytes) {
        ByteDocument doc;
        auto best = std::chrono::nanoseconds::max();
        for (int run = 0; run < 15; ++run) {
            doc.setBytes(bytes);
            const auto t0 = std::chrono::steady_clock::now();
            const Offset lines = doc.lineCount();
            best = std::min(best, std::chrono::steady_clock::now() - t0);
            EXPECT_EQ(lines, 16001);
        }
        return best;
    };
    ByteString lf, crlf;
    for (int i = 0; i < 16000; ++i) lf += "abc\n", crlf += "ab\r\n";
    const auto tLf = fastestRecount(lf), tCrLf = fastestRecount(crlf);
    EXPECT_LT(tLf, 4 * tCrLf + std::chrono::microseconds(200))
        << "LF only " << tLf.count() << " ns, CR LF " << tCrLf.count() << " ns";
}

TEST(Document, LimitRefusesWholeNeverTruncates) {
    ByteDocument doc;
    EXPECT_EQ(doc.maxLength(), 65534);
    EXPECT_FALSE(doc.setBytes(ByteString(65535, 'a')));
    EXPECT_EQ(doc.length(), 0);
    EXPECT_TRUE(doc.setBytes(ByteString(65534, 'a')));
    EXPECT_FALSE(doc.replace(0, 0, "b"));
    EXPECT_TRUE(doc.replace(0, 2, "bc"));  // same length fits
    EXPECT_EQ(doc.bytes().substr(0, 3), "bca");
    EXPECT_FALSE(doc.replace(65534, 1, ""));  // outside the text
}

// ---- the view ---------------------------------------------------------------

// Every byte string survives: set, shown in every codec, selected, copied,
// pasted inside the program and read back.
TEST_F(ViewFixture, BytesRoundTripThroughDisplayAndClipboard) {
    ByteString all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::vector<ByteString> samples = {
        all,
        B("\r\n\r\r\n\n\r"),
        B("a\rb\nc\r\nd\n\re"),
        B("\x00\x00\r\x00"),
        B("\xA4\xA2\x8E\x8E\xA4\r\n\x8F\xB0"),                  // EUC-JP, broken
        B("\x82\xA0\x82\r\n\x81\x7F\xFC\xFC"),                  // Shift_JIS, broken
        B("\x1B$B$\"$\r\n\x1B(B\x1B$\x1B"),                     // ISO-2022-JP, broken
        B("\xE3\x81\x82\xE3\x81\r\n\xC0\xAF\xF4\x90\x80\x80"),  // UTF-8, broken
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        ByteString s(rng() % 200, '\0');
        const char* favour = "\r\n\x1B$B(\x8E\x8F\xA4\x82";
        for (char& b : s) b = rng() % 3 == 0 ? favour[rng() % 11] : static_cast<char>(rng());
        samples.push_back(s);
    }
    QPixmap canvas(view.size());
    for (DisplayCodec codec : AllDisplayCodecs()) {
        for (const ByteString& s : samples) {
            Set(s, codec);
            view.render(&canvas);  // lays out and draws every visible cell
            if (s.empty()) continue;
            view.selectAll();
            view.copy();
            doc.setBytes({});
            view.paste();
            ASSERT_EQ(doc.bytes(), s) << DisplayCodecName(codec).toStdString();
            // A piece copied from anywhere, even inside a character, pastes back
            // over itself without change.
            if (s.size() < 2) continue;
            const Offset a = static_cast<Offset>(rng() % s.size());
            const Offset b =
                a + 1 + static_cast<Offset>(rng() % (s.size() - static_cast<size_t>(a)));
            view.setSelection(a, b);
            view.render(&canvas);
            view.copy();
            view.paste();
            ASSERT_EQ(doc.bytes(), s)
                << DisplayCodecName(codec).toStdString() << " [" << a << "," << b << ")";
        }
    }
}

TEST_F(ViewFixture, CopyOffersUnicodeTextAndPasteOfTextEncodesIt) {
    Set(B("\xB4\xC1\x8E"
          "A"),
        DisplayCodec::EucJp);
    view.selectAll();
    view.copy();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), QString::fromUtf8("漢\uFFFDA"));
    // Text from another program: encoded through the codec, line ends as the text's own.
    Set(B("x\r\ny"), DisplayCodec::EucJp);
    view.setSelection(1, 1);
    QApplication::clipboard()->setText("字\n字");
    view.paste();
    EXPECT_EQ(doc.bytes(), B("x\xBB\xFA\r\n\xBB\xFA\r\ny"));
}

TEST_F(ViewFixture, EditBufferOperations) {
    Set("hello world");
    ViewEditBuffer buf(&view);
    EXPECT_EQ(buf.GetLimit(), 65534);
    EXPECT_EQ(buf.GetLength(), 11);
    struct Case {
        Offset start, end;
        Selection expect;
    };
    const Case cases[] = {
        {2, 5, {2, 5}},   {5, 2, {5, 5}},     {-1, 4, {4, 4}},
        {3, 99, {3, 11}}, {99, 99, {11, 11}}, {-1, 99, {11, 11}},
    };
    for (const Case& c : cases) {
        buf.SetSel(c.start, c.end);
        EXPECT_EQ(buf.GetSel(), c.expect) << c.start << "," << c.end;
        EXPECT_EQ(view.selection(), c.expect);
    }
    buf.SetSel(0, 5);
    buf.ReplaceSel("HELLO!");
    EXPECT_EQ(buf.GetText(), "HELLO! world");
    EXPECT_EQ(buf.GetSel(), (Selection{6, 6}));
    buf.SetText(B("a\x00z"));
    EXPECT_EQ(buf.GetText(), B("a\x00z"));
    EXPECT_EQ(buf.GetSel(), (Selection{0, 0}));
    // Over the limit: nothing changes.
    doc.setMaxLength(5);
    buf.SetSel(0, 1);
    buf.ReplaceSel("abcd");
    EXPECT_EQ(buf.GetText(), B("a\x00z"));
    buf.SetText("123456");
    EXPECT_EQ(buf.GetText(), B("a\x00z"));
}

TEST_F(ViewFixture, ProgramWritesAreNotUndoable) {
    Set("abc");
    view.setSelection(3, 3);
    QTest::keyClicks(&view, "de");
    EXPECT_TRUE(view.canUndo());
    ViewEditBuffer buf(&view);
    buf.SetSel(0, 1);
    buf.ReplaceSel("X");
    EXPECT_FALSE(view.canUndo());
    EXPECT_EQ(doc.bytes(), "Xbcde");
}

TEST_F(ViewFixture, UndoIsOneStepAndUndoingTwiceRedoes) {
    Set("abc");
    view.setSelection(3, 3);
    QTest::keyClicks(&view, "xyz");
    EXPECT_EQ(doc.bytes(), "abcxyz");
    Key(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.bytes(), "abc");
    Key(&view, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(doc.bytes(), "abcxyz");
    // A cut puts back exactly its bytes, selected.
    Set(B("a\xA4\xA2\x00z"), DisplayCodec::EucJp);
    view.setSelection(1, 4);
    view.cut();
    EXPECT_EQ(doc.bytes(), "az");
    view.undo();
    EXPECT_EQ(doc.bytes(), B("a\xA4\xA2\x00z"));
    EXPECT_EQ(view.selection(), (Selection{1, 4}));
    // Loading forgets it.
    doc.setBytes("new");
    EXPECT_FALSE(view.canUndo());
}

TEST_F(ViewFixture, CaretMovesOverWholeCellsAndLineBreaks) {
    //              0 1 2  3  4 5  6 7  8
    Set(B("\xA4\xA2"
          "a\r\nb\rc\n"),
        DisplayCodec::EucJp);
    view.setSelection(0, 0);
    std::vector<Offset> rights;
    for (int i = 0; i < 7; ++i) {
        Key(&view, Qt::Key_Right);
        rights.push_back(view.caret());
    }
    EXPECT_EQ(rights, (std::vector<Offset>{2, 3, 5, 6, 7, 8, 9}));
    std::vector<Offset> lefts;
    for (int i = 0; i < 7; ++i) {
        Key(&view, Qt::Key_Left);
        lefts.push_back(view.caret());
    }
    EXPECT_EQ(lefts, (std::vector<Offset>{8, 7, 6, 5, 3, 2, 0}));
    Key(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.selection(), (Selection{0, 2}));
    Key(&view, Qt::Key_End);
    EXPECT_EQ(view.caret(), 3);
    Key(&view, Qt::Key_Down);
    EXPECT_EQ(view.caret(), 6);
    Key(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.caret(), 9);
    Key(&view, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view.selection(), (Selection{0, 9}));
}

TEST_F(ViewFixture, CaretPlacedInsideACharacterMovesOverWhatDecodesFromThere) {
    Set(B("\xA4\xA2\xA4\xA2"), DisplayCodec::EucJp);
    view.setSelection(1, 1);  // inside あ: from here A2 A4 reads as one character
    Key(&view, Qt::Key_Right);
    EXPECT_EQ(view.caret(), 3);
    view.setSelection(1, 1);
    Key(&view, Qt::Key_Left);
    EXPECT_EQ(view.caret(), 0);
}

TEST_F(ViewFixture, WordsFollowCharacterClasses) {
    // 漢字 | かな | カナ | abc_1 | space | ESC box | .
    const ByteString text = *EncodeText(DisplayCodec::EucJp, "漢字かなカナabc_1  ") + "\x1B.";
    Set(text, DisplayCodec::EucJp);
    view.setSelection(0, 0);
    std::vector<Offset> stops;
    for (int i = 0; i < 5; ++i) {
        Key(&view, Qt::Key_Right, Qt::ControlModifier);
        stops.push_back(view.caret());
    }
    EXPECT_EQ(stops, (std::vector<Offset>{4, 8, 12, 19, 20}));
    Key(&view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(view.caret(), 19);
    Key(&view, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(view.caret(), 12);
    // Double-click selects the word under the pointer.
    view.setSelection(10, 10);  // between カ and ナ
    const QPoint at = view.caretRect().center() + QPoint(2, 0);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(view.selection(), (Selection{8, 12}));
}

TEST_F(ViewFixture, ClickLandsOnTheOffsetWhoseCaretIsDrawnThere) {
    ByteString text;
    for (int i = 0; i < 60; ++i)
        text += *EncodeText(DisplayCodec::EucJp, "行 ") + std::to_string(i) + "\t\x8E\x01x\r\n";
    Set(text, DisplayCodec::EucJp);
    QPixmap canvas(view.size());
    view.render(&canvas);
    const Offset from = doc.lineStart(40);
    const Offset to = doc.lineStart(44);
    view.setSelection(from, from);  // scrolls down
    ASSERT_GT(view.verticalScrollBar()->value(), 0);
    for (Offset o = from; o < to; ++o) {
        view.setSelection(o, o, true);
        const Offset caret = view.caret();
        const QRect r = view.caretRect();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          r.center() + QPoint(1, 0));
        // Offsets between CR and LF snap to the drawn caret place before the
        // pair; every other offset is found where its caret is drawn.
        if (view.caret() != caret) {
            EXPECT_EQ(view.caretRect(), r) << o;
            EXPECT_EQ(doc.bytes()[static_cast<size_t>(o)], '\n') << o;
        }
    }
    Key(&view, Qt::Key_PageDown);
    EXPECT_GT(view.caret(), to);
}

TEST_F(ViewFixture, DeletingRemovesWholeCells) {
    struct Case {
        ByteString text;
        DisplayCodec codec;
        Offset caret;
        Qt::Key key;
        ByteString after;
    };
    const Case cases[] = {
        {B("a\xA4\xA2z"), DisplayCodec::EucJp, 3, Qt::Key_Backspace, "az"},
        {B("a\xA4\xA2z"), DisplayCodec::EucJp, 1, Qt::Key_Delete, "az"},
        {B("a\xA4\xA2z"), DisplayCodec::Latin1, 3, Qt::Key_Backspace, B("a\xA4z")},
        {"ab\r\ncd", DisplayCodec::Latin1, 4, Qt::Key_Backspace, "abcd"},
        {"ab\r\ncd", DisplayCodec::Latin1, 2, Qt::Key_Delete, "abcd"},
        {"ab\r\ncd", DisplayCodec::Latin1, 3, Qt::Key_Delete, "abcd"},  // caret between CR and LF
        {"\x1B$B$\"\x1B(B", DisplayCodec::Iso2022Jp, 3, Qt::Key_Backspace, "$\"\x1B(B"},
        {"\x1B$B$\"\x1B(B", DisplayCodec::Iso2022Jp, 3, Qt::Key_Delete, "\x1B$B\x1B(B"},
    };
    for (const Case& c : cases) {
        Set(c.text, c.codec);
        view.setSelection(c.caret, c.caret);
        Key(&view, c.key);
        EXPECT_EQ(doc.bytes(), c.after) << ::testing::PrintToString(c.text) << " at " << c.caret;
    }
}

TEST_F(ViewFixture, EnterInsertsTheLineEndTheTextUses) {
    const std::pair<ByteString, ByteString> cases[] = {
        {"", "\r\n"}, {"ab", "\r\n"}, {"a\nb", "\n"}, {"a\rb", "\r"}, {"a\r\nb\n", "\r\n"},
    };
    for (const auto& [text, end] : cases) {
        Set(text);
        view.setSelection(0, 0);
        Key(&view, Qt::Key_Return);
        EXPECT_EQ(doc.bytes(), end + text) << ::testing::PrintToString(text);
    }
    // Tab is typed, even with another widget to move the focus to.
    QWidget window;
    QLineEdit other(&window);
    view.setParent(&window);
    window.show();
    view.setFocus();
    Set("ab");
    view.setSelection(1, 1);
    Key(&view, Qt::Key_Tab);
    EXPECT_EQ(doc.bytes(), "a\tb");
    view.setParent(nullptr);
    // Typing where SetSel left the caret between CR and LF keeps the pair whole.
    Set("ab\r\ncd");
    view.setSelection(3, 3);
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(doc.bytes(), "abx\r\ncd");
}

TEST_F(ViewFixture, InputIsEncodedOrRefusedWhole) {
    QSignalSpy refused(&view, &ByteTextView::inputRefused);
    Set("ab", DisplayCodec::EucJp);
    view.setSelection(1, 1);
    // Composition shows at the caret but is no part of the text until committed.
    QInputMethodEvent compose("かんじ", {});
    QApplication::sendEvent(&view, &compose);
    EXPECT_EQ(doc.bytes(), "ab");
    Commit(&view, "漢字");
    EXPECT_EQ(doc.bytes(), B("a\xB4\xC1\xBB\xFA"
                             "b"));
    EXPECT_EQ(refused.count(), 0);
    // Typed inside a run of kanji, ASCII neither reads as pairs nor breaks the run.
    Set(B("\x1B$B$\"$\"\x1B(B"), DisplayCodec::Iso2022Jp);
    view.setSelection(5, 5);
    Commit(&view, "a字");
    EXPECT_EQ(DecodeText(DisplayCodec::Iso2022Jp, doc.bytes()), "あa字あ");
    Set("ab", DisplayCodec::Latin1);
    view.setSelection(1, 1);
    Commit(&view, "x漢");
    EXPECT_EQ(doc.bytes(), "ab");
    ASSERT_EQ(refused.count(), 1);
    EXPECT_TRUE(refused.takeFirst().at(0).toString().contains("漢"));
    // The limit: refused whole, never cut to fit.
    doc.setMaxLength(4);
    Set("abc");
    view.setSelection(3, 3);
    QApplication::clipboard()->setText("xy");
    view.paste();
    EXPECT_EQ(doc.bytes(), "abc");
    EXPECT_EQ(refused.count(), 1);
    QTest::keyClicks(&view, "xy");
    EXPECT_EQ(doc.bytes(), "abcx");
    EXPECT_EQ(refused.count(), 2);
}

TEST_F(ViewFixture, ViewsOnOneDocumentSeeEveryChange) {
    ByteTextView second;
    second.setDocument(&doc);
    Set("hello world");
    second.setSelection(6, 11);
    view.setSelection(0, 0);
    QTest::keyClicks(&view, "oh ");
    EXPECT_EQ(second.document()->bytes(), "oh hello world");
    EXPECT_EQ(second.selection(), (Selection{9, 14}));  // still on "world"
    QTest::keyClicks(&second, "!");
    EXPECT_EQ(doc.bytes(), "oh hello !");
    // A shared document that goes away leaves the view working on its own.
    auto* shared = new ByteDocument;
    shared->setBytes("gone");
    second.setDocument(shared);
    delete shared;
    EXPECT_EQ(second.document()->length(), 0);
    QTest::keyClicks(&second, "ok");
    EXPECT_EQ(second.document()->bytes(), "ok");
}

TEST_F(ViewFixture, DisplayFollowsEditsLikeAFreshView) {
    // Lines untouched by an edit keep their measured widths and laid-out
    // cells; what the view shows must be what a fresh view shows.
    std::mt19937 rng(5);
    ByteString text;
    for (int i = 0; i < 40; ++i) text += ByteString(rng() % 70, 'w') + (i % 3 ? "\r\n" : "\n");
    Set(text, DisplayCodec::EucJp);
    const char* pieces[] = {"\r", "\n", "\r\n", "\xA4\xA2", "\xA4", "mm", "\x1B"};
    QImage before(view.size(), QImage::Format_ARGB32);
    QImage after(view.size(), QImage::Format_ARGB32);
    for (int round = 0; round < 80; ++round) {
        const Offset n = doc.length();
        const Offset a = static_cast<Offset>(rng() % (n + 1));
        view.setSelection(a, a + static_cast<Offset>(rng() % 300), true);
        view.render(&before);  // fills the layout cache
        const Offset pos = static_cast<Offset>(rng() % (n + 1));
        const Offset len = std::min<Offset>(n - pos, rng() % 4);
        ByteString ins;
        for (int k = static_cast<int>(rng() % 4); k >= 0; --k) ins += pieces[rng() % 7];
        if (rng() % 2) ins += ByteString(rng() % 90, 'm');
        doc.replace(pos, len, ins);
        ByteTextView fresh;
        fresh.resize(view.size());
        fresh.setDocument(&doc);
        fresh.setCodec(DisplayCodec::EucJp);
        fresh.setSelection(view.anchor(), view.caret(), true);
        view.render(&before);
        fresh.render(&after);
        ASSERT_EQ(view.horizontalScrollBar()->maximum(), fresh.horizontalScrollBar()->maximum())
            << "round " << round;
        ASSERT_EQ(before, after) << "round " << round;
    }
}

TEST(Find, ByteSearchTable) {
    struct Case {
        ByteString text, needle;
        Offset from;
        FindFlags flags;
        Offset expect;
    };
    const FindFlags none = FindFlag::None;
    const Case cases[] = {
        {"abcABCabc", "ABC", 0, FindFlag::MatchCase, 3},
        {"abcABCabc", "ABC", 0, none, 0},
        {"abcABCabc", "abc", 1, none, 3},
        {"abcABCabc", "abc", 9, FindFlag::Backward, 6},
        {"abcABCabc", "abc", 8, FindFlag::Backward | FindFlag::MatchCase, 0},
        {"cat concat cat", "cat", 1, FindFlag::WholeWord, 11},
        {"cat_x cat", "cat", 0, FindFlag::WholeWord, 6},
        {B("\xC4\xE4"), B("\xE4"), 0, none, 1},  // only ASCII letters fold
        {B("a\x00"
           "b"),
         B("\x00"
           "b"),
         0, none, 1},
        {"abc", "", 0, none, -1},
        {"abc", "abcd", 0, none, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindBytes(c.text, c.needle, c.from, c.flags), c.expect)
            << c.text << " / " << c.needle << " from " << c.from;
}

TEST_F(ViewFixture, FindSelectsAndStepsOn) {
    Set("one two one two");
    view.setSelection(0, 0);
    ASSERT_TRUE(view.find("two", FindFlag::None));
    EXPECT_EQ(view.selection(), (Selection{4, 7}));
    ASSERT_TRUE(view.find("two", FindFlag::None));
    EXPECT_EQ(view.selection(), (Selection{12, 15}));
    EXPECT_FALSE(view.find("two", FindFlag::None));
    EXPECT_EQ(view.selection(), (Selection{12, 15}));
    ASSERT_TRUE(view.find("two", FindFlag::Backward));
    EXPECT_EQ(view.selection(), (Selection{4, 7}));
}

TEST_F(ViewFixture, PrintsEveryLineOntoPages) {
    QTemporaryDir dir;
    ByteString text;
    for (int i = 0; i < 300; ++i) text += "line \xA4\xA2\x1B\r\n";
    text += ByteString(3000, 'w');  // far wider than a page: continues on the next lines
    Set(text, DisplayCodec::EucJp);
    QPdfWriter pdf(dir.filePath("out.pdf"));
    const int pages =
        PrintBytes(&pdf, view.document()->bytes(), view.codec(), QFont("Monospace", 10));
    EXPECT_GE(pages, 5);
    QPdfWriter small(dir.filePath("small.pdf"));
    Set("one line");
    EXPECT_EQ(PrintBytes(&small, view.document()->bytes(), view.codec(), QFont("Monospace", 10)),
              1);
}

TEST_F(ViewFixture, ScrollBarsHideAndShow) {
    EXPECT_TRUE(view.horizontalScrollBarShown());
    EXPECT_TRUE(view.verticalScrollBarShown());
    view.setScrollBarsShown(false, true);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    view.setScrollBarsShown(true, true);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ViewFixture, CaretStaysInViewWhenTheDisplayEncodingChanges) {
    // Undecodable bytes take a boxed cell each in UTF-8, several times the
    // width of their Latin-1 letters: the caret's place moves far to the right.
    view.show();
    Set(ByteString(3000, '\xE9'));
    view.setSelection(2990, 3000);
    for (DisplayCodec codec : {DisplayCodec::Utf8, DisplayCodec::Latin1, DisplayCodec::EucJp}) {
        view.setCodec(codec);
        EXPECT_TRUE(view.viewport()->rect().intersects(view.caretRect()))
            << DisplayCodecName(codec).toStdString();
        EXPECT_EQ(view.selection().start, 2990);
    }
}

// A caret brought into sight before the view is shown (a dialog's preview,
// filled before the dialog opens and lays it out) is brought there again
// once the view has its size: a few words into a line, the line's start
// stays in sight.
TEST(View, CaretBroughtIntoSightBeforeTheViewIsShown) {
    for (const Offset at : {30, 1900}) {
        ByteDocument doc;
        ASSERT_TRUE(doc.setBytes(ByteString(30, 'a') + ByteString(2000, 'b')));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new ByteTextView(&window);  // not laid out yet: a child's first size
        layout->addWidget(view);
        view->setDocument(&doc);
        view->setSelection(at, at);
        view->ensureCaretVisible();
        window.resize(600, 300);
        window.show();
        QApplication::processEvents();
        EXPECT_TRUE(view->viewport()->rect().intersects(view->caretRect())) << at;
        if (at == 30) {
            EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
        }
    }
}

// Line 1 keeps off the view's top edge: the box of a control byte on it shows
// its top border, and the topmost row of the view stays blank.
TEST_F(ViewFixture, FirstLineKeepsClearOfTheTopEdge) {
    view.show();
    Set(
        B("\x1b"
          "abc\r\nsecond"));
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage();
    const QRgb base = view.palette().color(QPalette::Base).rgb();
    auto inkOnRow = [&](int y) {
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != base) return true;
        return false;
    };
    int top = 0;
    while (top < shot.height() && !inkOnRow(top)) ++top;
    EXPECT_GE(top, 2);
    EXPECT_LT(top, 6);
    EXPECT_GE(view.caretRect().top(), 2);
    // A click just inside the edge still lands on line 1.
    EXPECT_EQ(view.offsetAt(QPoint(1, 0)), 0);
}

// A window standing over the top of the view (a repair tool): the view makes
// room, even before the first line, so the caret's line lies below it, and
// gives that room back when the user scrolls home.
TEST_F(ViewFixture, CaretLineKeptBelowWhatCoversTheTop) {
    view.show();
    QString text;
    for (int i = 0; i < 100; ++i) text += QString("line %1\r\n").arg(i);
    Set(text.toStdString());
    for (const Offset line : {0, 2, 50}) {
        view.setSelection(line * 9, line * 9);
        view.keepCaretLineBelow(80);
        EXPECT_GE(view.caretRect().top(), 80) << line;
        EXPECT_TRUE(view.viewport()->rect().contains(view.caretRect())) << line;
    }
    view.setSelection(0, 0);
    view.keepCaretLineBelow(80);
    QScrollBar* v = view.verticalScrollBar();
    EXPECT_LT(v->value(), 0);
    v->setValue(0);
    EXPECT_EQ(v->minimum(), 0);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
