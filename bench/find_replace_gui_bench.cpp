// Find and Replace on full-size texts, offscreen: every byte match is checked
// against the characters the display codec shows, so the cost per match has
// to stay small even when one long line holds thousands of matches.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include "framework/FindReplaceDlg.h"
#include "framework/Prompt.h"

using namespace skarvel;

namespace {

constexpr size_t kSize = 65534;

// "Not found" is answered at once instead of waiting for a click.
class SilentPrompter : public Prompter {
public:
    MsgResult MessageBox(QWidget*, const QString&, const QString&, MsgButtons, MsgIcon) override {
        return MsgResult::Ok;
    }
    QString GetOpenFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    bool ChoosePrinter(QWidget*, QPrinter&) override { return false; }
};

struct Setup {
    ByteTextView view;
    FindReplaceDlg* dlg = nullptr;

    Setup(const ByteString& text, DisplayCodec codec, const QString& what, const QString& with) {
        view.document()->setBytes(text);
        view.setCodec(codec);
        dlg = FindReplaceDlg::Open(FindReplaceDlg::Kind::Replace, &view, nullptr);
        dlg->findChild<QLineEdit*>(QStringLiteral("findWhat"))->setText(what);
        dlg->findChild<QLineEdit*>(QStringLiteral("replaceWith"))->setText(with);
    }
    ~Setup() { delete dlg; }
};

// Every byte of one long line is a match.
void BM_ReplaceAllOneLongLine(benchmark::State& state) {
    const ByteString text(kSize, 'a');
    Setup s(text, DisplayCodec::Latin1, QStringLiteral("a"), QStringLiteral("b"));
    for (auto _ : state) {
        state.PauseTiming();
        s.view.document()->setBytes(text);
        state.ResumeTiming();
        benchmark::DoNotOptimize(s.dlg->ReplaceAll());
    }
}
BENCHMARK(BM_ReplaceAllOneLongLine)->Unit(benchmark::kMillisecond);

// Shift_JIS text whose trail bytes are the letter searched for: thousands of
// byte matches, none of them a character.
void BM_FindNothingAmongTrailBytes(benchmark::State& state) {
    ByteString text;
    while (text.size() + 2 <= kSize) text += "\x83\x41";  // katakana A, trail byte 'A'
    Setup s(text, DisplayCodec::ShiftJis, QStringLiteral("A"), QString());
    for (auto _ : state) {
        s.view.setSelection(0, 0);
        benchmark::DoNotOptimize(s.dlg->ReplaceAll());
    }
}
BENCHMARK(BM_FindNothingAmongTrailBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentPrompter prompter;
    SetPrompter(&prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
