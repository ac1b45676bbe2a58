// Repaint and edit costs of the byte text view beside QPlainTextEdit holding
// the Latin-1 form of the same bytes, offscreen, in one run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <memory>
#include <random>

#include "framework/text/ByteTextView.h"

using namespace skarvel;

namespace {

// Every text is cut or padded to this many bytes. The byte view's document is given room for one
// byte more, so the timed insert fits.
constexpr size_t kSize = 65534;

// The corpus directory comes from SKARVEL_CORPUS when it is set and not empty. Otherwise it is
// found relative to this source file's directory.
QString CorpusPath() {
    const QByteArray env = qgetenv("SKARVEL_CORPUS");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env) + "/ja_dev_eucjp.txt";
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
           "/../../shared/corpus/ja_dev_eucjp.txt";
}

// Reads the whole EUC-JP corpus and doubles it until it holds at least kSize bytes, then keeps
// exactly the first kSize. An unreadable file stops the run.
ByteString JapaneseText() {
    QFile f(CorpusPath());
    if (!f.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(f.fileName()));
    QByteArray data = f.readAll();
    while (static_cast<size_t>(data.size()) < kSize) data += data;
    return ByteString(data.constData(), kSize);
}

// Seed 1 gives the same bytes on every run and to both widgets. Each byte keeps the low eight bits
// of one generator draw.
ByteString RandomBytes() {
    std::mt19937 rng(1);
    ByteString s(kSize, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

QFont BenchFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(10);
    return f;
}

// Both widgets get a viewport of 80 x 50 average characters of one font.
QSize ViewportSize() {
    // With an average character width of 8 px and a line spacing of 16 px, this gives 640 x 800.
    const QFontMetrics fm(BenchFont());
    return QSize(80 * fm.averageCharWidth(), 50 * fm.lineSpacing());
}

// Lets one benchmark body drive either widget. Each step has an untimed inverse, insertAtStart by
// removeAtStart and selectAll by clearSelection.
struct Subject {
    virtual ~Subject() = default;
    virtual QWidget* viewport() = 0;
    virtual void insertAtStart() = 0;
    virtual void removeAtStart() = 0;
    virtual void selectAll() = 0;
    virtual void clearSelection() = 0;
    // Replaces the whole text, as opening a file does.
    virtual void load(const ByteString& bytes) = 0;
};

// Same font, same 80 x 50 viewport, shown, for both widgets.
void ShowAtBenchSize(QAbstractScrollArea& area) {
    area.setFont(BenchFont());
    // The window is 40 px larger each way than the fixed viewport, leaving room for frame and
    // scroll bars, so the painted area matches in both widgets.
    area.resize(ViewportSize() + QSize(40, 40));
    area.viewport()->setFixedSize(ViewportSize());
    area.show();
    QApplication::processEvents();
}

// doc is declared before view, so it is built first and destroyed after the view that is given its
// address.
struct OurView : Subject {
    ByteDocument doc;
    ByteTextView view;
    OurView(const ByteString& bytes, DisplayCodec codec) {
        doc.setMaxLength(kSize + 1);  // room for the inserted character
        doc.setBytes(bytes);
        view.setDocument(&doc);
        view.setCodec(codec);
        ShowAtBenchSize(view);
    }
    QWidget* viewport() override { return view.viewport(); }
    void insertAtStart() override {
        // Collapsing the selection to offset 0 first makes the insert land at the start and
        // replace nothing, whatever an earlier round left selected.
        view.setSelection(0, 0);
        view.insertBytes("x");
    }
    void removeAtStart() override { doc.replace(0, 1, {}); }
    void selectAll() override { view.selectAll(); }
    void clearSelection() override { view.setSelection(0, 0); }
    void load(const ByteString& bytes) override { doc.setBytes(bytes); }
};

// Holds the Latin-1 decoding of the bytes, one character per byte, so its text is as long as the
// view's. The codec chosen in Make is not used here.
struct PlainEdit : Subject {
    QPlainTextEdit edit;
    explicit PlainEdit(const ByteString& bytes) {
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.setPlainText(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
        ShowAtBenchSize(edit);
    }
    QWidget* viewport() override { return edit.viewport(); }
    void insertAtStart() override {
        // A fresh cursor on the document starts at position 0 and is separate from the widget's
        // own, so the shown selection is untouched.
        QTextCursor c(edit.document());
        c.insertText(QStringLiteral("x"));
    }
    void removeAtStart() override {
        QTextCursor c(edit.document());
        c.deleteChar();
    }
    void selectAll() override { edit.selectAll(); }
    void load(const ByteString& bytes) override {
        edit.setPlainText(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // textCursor returns a copy, so the cleared selection only takes effect once it is set back.
    void clearSelection() override {
        QTextCursor c = edit.textCursor();
        c.clearSelection();
        edit.setTextCursor(c);
    }
};

enum class Text { Japanese, Random, RandomAsEucJp, Iso2022Jp, ShortLfLines };
enum class Widget { View, PlainTextEdit };

// Re-encodes the EUC-JP corpus as ISO-2022-JP up to its last newline, then cuts it to kSize if it
// came out longer. With no newline, lastIndexOf gives -1 and the text is empty.
ByteString Iso2022Text() {
    const ByteString euc = JapaneseText();
    const QString text = DecodeText(DisplayCodec::EucJp, euc);
    ByteString iso = *EncodeText(DisplayCodec::Iso2022Jp, text.left(text.lastIndexOf('\n') + 1));
    iso.resize(std::min(iso.size(), kSize));
    return iso;
}

// Mail as stored on Linux: short lines ended by LF alone, with blank lines
// between paragraphs and not one CR, where every edit recounts the lines.
ByteString ShortLfLines() {
    ByteString s;
    for (int i = 0; s.size() < kSize; ++i)
        s += i % 6 == 5 ? "\n" : "> quoted line " + std::to_string(i) + "\n";
    s.resize(kSize);
    return s;
}

std::unique_ptr<Subject> Make(Text text, Widget widget) {
    ByteString bytes;
    DisplayCodec codec = DisplayCodec::Latin1;
    switch (text) {
        case Text::Japanese:
            bytes = JapaneseText(), codec = DisplayCodec::EucJp;
            break;
        case Text::Random:
            bytes = RandomBytes();
            break;
        case Text::RandomAsEucJp:
            bytes = RandomBytes(), codec = DisplayCodec::EucJp;
            break;
        case Text::Iso2022Jp:
            bytes = Iso2022Text(), codec = DisplayCodec::Iso2022Jp;
            break;
        case Text::ShortLfLines:
            bytes = ShortLfLines();
            break;
    }
    if (widget == Widget::PlainTextEdit) return std::make_unique<PlainEdit>(bytes);
    return std::make_unique<OurView>(bytes, codec);
}

void BM_FullRepaint(benchmark::State& state, Text text, Widget widget) {
    auto s = Make(text, widget);
    // repaint paints at once rather than scheduling, so each round times one full paint of an
    // unchanged viewport.
    for (auto _ : state) s->viewport()->repaint();
}

// Times one step and the repaint it causes; the step is taken back untimed so
// every round starts from the same text and selection.
void StepAndRepaint(benchmark::State& state, Subject& s, void (Subject::*step)(),
                    void (Subject::*back)()) {
    for (auto _ : state) {
        (s.*step)();
        s.viewport()->repaint();
        state.PauseTiming();
        (s.*back)();
        state.ResumeTiming();
    }
}

void BM_InsertAtStart(benchmark::State& state, Text text, Widget widget) {
    // The Subject from Make lives until the end of this full expression, so it outlasts the whole
    // StepAndRepaint call.
    StepAndRepaint(state, *Make(text, widget), &Subject::insertAtStart, &Subject::removeAtStart);
}

void BM_SelectAllRepaint(benchmark::State& state, Text text, Widget widget) {
    StepAndRepaint(state, *Make(text, widget), &Subject::selectAll, &Subject::clearSelection);
}

void BM_LoadAndRepaint(benchmark::State& state, Text text, Widget widget) {
    auto s = Make(text, widget);
    // Any text case other than Japanese loads the random bytes. Each round times replacing the
    // whole text and painting it.
    const ByteString bytes = text == Text::Japanese ? JapaneseText() : RandomBytes();
    for (auto _ : state) {
        s->load(bytes);
        s->viewport()->repaint();
    }
}

// Registers four variants of fn: EUC-JP corpus and random bytes, each in both widgets. The last
// lacks a semicolon, so the one at the use site ends it.
#define SIDE_BY_SIDE(fn)                                                                           \
    BENCHMARK_CAPTURE(fn, eucjp_view, Text::Japanese, Widget::View)                                \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(fn, eucjp_plaintextedit, Text::Japanese, Widget::PlainTextEdit)              \
        ->Unit(benchmark::kMillisecond);                                                           \
    BENCHMARK_CAPTURE(fn, random_view, Text::Random, Widget::View)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(fn, random_plaintextedit, Text::Random, Widget::PlainTextEdit)               \
        ->Unit(benchmark::kMillisecond)

SIDE_BY_SIDE(BM_FullRepaint);
SIDE_BY_SIDE(BM_InsertAtStart);
SIDE_BY_SIDE(BM_SelectAllRepaint);
SIDE_BY_SIDE(BM_LoadAndRepaint);

// Harder cases for the view alone: random bytes through EUC-JP (boxes
// everywhere) and ISO-2022-JP, where an edit may change every later line.
BENCHMARK_CAPTURE(BM_FullRepaint, random_eucjp_view, Text::RandomAsEucJp, Widget::View)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InsertAtStart, iso2022jp_view, Text::Iso2022Jp, Widget::View)
    ->Unit(benchmark::kMillisecond);
// Short lines ended by LF alone: each edit's line recount must stay linear.
BENCHMARK_CAPTURE(BM_InsertAtStart, lf_lines_view, Text::ShortLfLines, Widget::View)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InsertAtStart, lf_lines_plaintextedit, Text::ShortLfLines,
                  Widget::PlainTextEdit)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen is chosen only when no platform is set, so one given in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
