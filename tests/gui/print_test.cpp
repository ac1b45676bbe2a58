#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/print/ByteTextPrintSource.h"
#include "framework/print/PrintPreviewWindow.h"
#include "framework/print/Printing.h"

using namespace skarvel;

QT_BEGIN_NAMESPACE
// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The text pdftotext reads back from a PDF, page breaks as form feeds.
QString PdfText(const QString& pdf, const QStringList& extra = {}) {
    QProcess p;
    p.start("pdftotext", QStringList(extra) << pdf << "-");
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& pdf) {
    const QString text = PdfText(pdf);
    return static_cast<int>(text.count(u'\f'));
}

struct PdfPrinter {
    QTemporaryDir dir;
    QPrinter printer{QPrinter::HighResolution};
    QString path = dir.filePath("out.pdf");
    PdfPrinter() {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }
};

QString Numbered(int lines) {
    QString text;
    for (int i = 1; i <= lines; ++i) text += QString("line %1\r\n").arg(i);
    return text;
}

// Stops before a chosen page, as a user clicking Cancel would.
struct CancelAt : PrintProgress {
    int stopAt, count = 0;
    std::vector<int> pages;
    explicit CancelAt(int page) : stopAt(page) {}
    void SetPageCount(int n) override { count = n; }
    bool StartPage(int page) override {
        pages.push_back(page);
        return page != stopAt;
    }
};

}  // namespace

// Printed lines as pdftotext reads them, without blanks: how wide a gap it
// reads between boxes, kanji and letters is its guess, not the printout's.
QStringList PrintedLines(const ByteString& bytes, DisplayCodec codec) {
    PdfPrinter out;
    ByteTextPrintSource source(bytes, codec);
    const PrintResult r = PrintPages(out.printer, source, PrinterDefaultFont());
    EXPECT_EQ(r.status, PrintStatus::Printed);
    QStringList lines;
    for (const QString& line : PdfText(out.path, {"-layout"}).split(u'\n'))
        lines << QString(line).remove(QRegularExpression("\\s"));
    auto trim = [&] {
        while (!lines.isEmpty() && (lines.back().isEmpty() || lines.back() == "\f"))
            lines.removeLast();
    };
    // The one page's footer goes; the lines above it are the text.
    trim();
    EXPECT_EQ(lines.isEmpty() ? QString() : lines.takeLast(), "Page1");
    trim();
    return lines;
}

TEST(PrintTest, PdfHoldsTheTextAsTheViewShowsIt) {
    struct Case {
        ByteString bytes;
        DisplayCodec codec;
        QStringList lines;
    } cases[] = {
        // CR LF, a lone LF and a lone CR all end a line; a tab leaves room.
        {"Subject: hello\r\nsecond\nthird\rtab\there\r\n\r\nlast",
         DisplayCodec::Latin1,
         {"Subject: hello", "second", "third", "tab here", "", "last"}},
        // Control bytes print as their labelled boxes, never invisibly.
        {"a\x1b"
         "b\x7f"
         "c\x01",
         DisplayCodec::Latin1,
         {"aESCbDELcSOH"}},
        // Japanese through the view's codec, the escape sequences as boxes.
        {"\x1b$B$3$s$K$A$O\x1b(B mail",
         DisplayCodec::Iso2022Jp,
         {QString::fromUtf8("ESC $Bこんにちは ESC (B mail")}},
        {"\x82\xb1\x82\xf1\r\n", DisplayCodec::ShiftJis, {QString::fromUtf8("こん")}},
    };
    for (auto& c : cases) {
        for (QString& line : c.lines) line.remove(u' ');
        EXPECT_EQ(PrintedLines(c.bytes, c.codec), c.lines);
    }
}

TEST(PrintTest, LongTextRunsOverPagesInOrder) {
    PdfPrinter out;
    // One line far wider than the page continues on the next printed lines.
    const QString wide = QString("W%1").arg(QString(400, u'x')) + "END\r\n";
    const QString text = Numbered(150) + wide;
    ByteTextPrintSource source(text.toStdString(), DisplayCodec::Latin1);
    CancelAt progress(0);
    const PrintResult r = PrintPages(out.printer, source, PrinterDefaultFont(), &progress);
    ASSERT_EQ(r.status, PrintStatus::Printed);
    EXPECT_GT(progress.count, 1);
    EXPECT_EQ(r.pagesPrinted, progress.count);
    EXPECT_EQ(PdfPages(out.path), progress.count);

    const QString got = PdfText(out.path);
    qsizetype at = 0;
    for (int i = 1; i <= 150; ++i) {
        at = got.indexOf(QString("line %1\n").arg(i), at);
        ASSERT_GE(at, 0) << i;
    }
    QString joined = got.mid(got.indexOf("Wxxx"));
    joined.remove(QRegularExpression("\\s"));
    EXPECT_TRUE(joined.startsWith("W" + QString(400, u'x') + "END"));
}

TEST(PrintTest, PageRangeAndCancel) {
    const QString text = Numbered(400);
    {
        PdfPrinter out;
        ByteTextPrintSource source(text.toStdString(), DisplayCodec::Latin1);
        out.printer.setPrintRange(QPrinter::PageRange);
        out.printer.setFromTo(2, 3);
        const PrintResult r = PrintPages(out.printer, source, PrinterDefaultFont());
        EXPECT_EQ(r.pagesPrinted, 2);
        const QString got = PdfText(out.path);
        EXPECT_EQ(PdfPages(out.path), 2);
        EXPECT_FALSE(got.contains("line 1\n"));
        EXPECT_FALSE(got.contains("line 400\n"));
    }
    {
        PdfPrinter out;
        ByteTextPrintSource source(text.toStdString(), DisplayCodec::Latin1);
        CancelAt progress(2);
        const PrintResult r = PrintPages(out.printer, source, PrinterDefaultFont(), &progress);
        EXPECT_EQ(r.status, PrintStatus::Cancelled);
        EXPECT_EQ(r.pagesPrinted, 1);
        EXPECT_EQ(progress.pages, (std::vector<int>{1, 2}));
        // A cancelled print to a file leaves no half document behind.
        EXPECT_FALSE(QFile::exists(out.path));
    }
}

TEST(PrintTest, EmptyDocumentPrintsOneBlankPage) {
    PdfPrinter out;
    ByteTextPrintSource source("", DisplayCodec::Latin1);
    const PrintResult r = PrintPages(out.printer, source, PrinterDefaultFont());
    EXPECT_EQ(r.status, PrintStatus::Printed);
    EXPECT_EQ(PdfPages(out.path), 1);
}

// The Print command as a user runs it, with the print dialog answered by a hook.
TEST(PrintTest, PrintCommandChoosesPrinterReportsFailure) {
    QTemporaryDir dir;
    PrintRequest request;
    request.source = std::make_shared<ByteTextPrintSource>("Dear reader,\r\nthe text.\r\n",
                                                           DisplayCodec::Latin1);
    request.title = "email_1";
    request.viewUsesSystemFont = true;
    struct Case {
        QString output;  // empty: the dialog is cancelled
        PrintStatus status;
        bool reported;
    } cases[] = {
        {dir.filePath("ok.pdf"), PrintStatus::Printed, false},
        {QString(), PrintStatus::Cancelled, false},
        {dir.filePath("no/such/dir/x.pdf"), PrintStatus::Failed, true},
    };
    for (const auto& c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        QString reported;
        PrintHooks hooks;
        hooks.choosePrinter = [&](QPrinter& p, QWidget*) {
            // The job's name in the printer queue, and the file name the
            // dialog proposes for a PDF.
            EXPECT_EQ(p.docName(), "email_1");
            if (c.output.isEmpty()) return false;
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(c.output);
            return true;
        };
        hooks.report = [&](const QString& message, QWidget*) { reported = message; };
        const PrintResult r = PrintWithDialog(nullptr, printer, request, hooks);
        EXPECT_EQ(r.status, c.status) << c.output.toStdString();
        EXPECT_EQ(reported, c.reported ? "The document could not be printed." : "");
        if (c.status == PrintStatus::Printed) {
            EXPECT_EQ(PdfText(c.output).simplified(), "Dear reader, the text. Page 1");
        }
    }
}

TEST(PrintTest, PrinterFontFollowsResolutions) {
    auto device = [](int dpiX, int dpiY) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpiX / 0.0254));
        img.setDotsPerMeterY(qRound(dpiY / 0.0254));
        return img;
    };
    const QImage screen = device(96, 96);
    const QImage printer = device(600, 600);
    const QImage oddPrinter = device(300, 600);

    QFont pixels("DejaVu Sans Mono");
    pixels.setPixelSize(16);
    QFont points("DejaVu Sans Mono");
    points.setPointSize(12);
    QFont system("SYSTEM");
    system.setPixelSize(16);

    EXPECT_EQ(PrinterFont(pixels, false, &screen, &printer).pixelSize(), 100);  // 16 * 600 / 96
    EXPECT_EQ(PrinterFont(points, false, &screen, &printer).pointSize(),
              12);  // points already scale
    EXPECT_EQ(PrinterFont(points, false, &screen, &printer).family(), "DejaVu Sans Mono");
    // Half the dots across as down: the width is squeezed to match.
    EXPECT_EQ(PrinterFont(pixels, false, &screen, &oddPrinter).stretch(), 50);
    for (const QFont& f : {PrinterFont(system, false, &screen, &printer),
                           PrinterFont(points, true, &screen, &printer)}) {
        EXPECT_EQ(f.family(), PrinterDefaultFont().family());
        EXPECT_EQ(f.pointSize(), 10);
    }
}

TEST(PrintTest, ProgressBoxShowsJobAndCancels) {
    PrintProgressBox box("email_1", "Office laser");
    QStringList shown;
    for (QLabel* l : box.findChildren<QLabel*>()) shown << l->text();
    for (const char* want : {"Printing", "email_1", "on the", "Office laser"})
        EXPECT_TRUE(shown.contains(want)) << want;
    EXPECT_TRUE(box.StartPage(3));
    EXPECT_EQ(box.PageText(), "Page 3");
    QPushButton* cancel = box.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    EXPECT_FALSE(box.StartPage(4));
}

TEST(PrintTest, PreviewStepsPagesAndRemembersTwoPageMode) {
    PdfPrinter out;
    PrintRequest request;
    request.source =
        std::make_shared<ByteTextPrintSource>(Numbered(400).toStdString(), DisplayCodec::Latin1);
    request.title = "email_1";
    request.viewUsesSystemFont = true;

    PrintPreviewWindow preview(request, out.printer, 0);
    int remembered = 0;
    QObject::connect(&preview, &PrintPreviewWindow::PreviewPagesChanged,
                     [&](int n) { remembered = n; });
    QStringList texts;
    for (QPushButton* b : {preview.m_pPrint, preview.m_pNext, preview.m_pPrev, preview.m_pNumPages,
                           preview.m_pZoomIn, preview.m_pZoomOut, preview.m_pClose})
        texts << b->text();
    EXPECT_EQ(texts, QStringList({"&Print...", "&Next Page", "Pre&v Page", "&Two Page", "Zoom &In",
                                  "Zoom &Out", "&Close"}));

    // The preview breaks pages where printing does.
    const PrintResult printed = PrintPages(out.printer, *request.source, PrinterDefaultFont());
    const int pages = preview.PageCount();
    EXPECT_EQ(pages, printed.pagesPrinted);
    ASSERT_GT(pages, 2);

    EXPECT_EQ(preview.PagesShown(), 1);
    EXPECT_FALSE(preview.m_pPrev->isEnabled());
    preview.m_pNext->click();
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_TRUE(preview.m_pPrev->isEnabled());
    for (int i = 0; i < pages + 2; ++i) preview.m_pNext->click();
    EXPECT_EQ(preview.CurrentPage(), pages);
    EXPECT_FALSE(preview.m_pNext->isEnabled());

    EXPECT_FALSE(preview.m_pZoomOut->isEnabled());
    preview.m_pZoomIn->click();
    preview.m_pZoomIn->click();
    EXPECT_FALSE(preview.m_pZoomIn->isEnabled());
    EXPECT_TRUE(preview.m_pZoomOut->isEnabled());

    // Two pages at the end show the last two, not the last one beside nothing.
    preview.m_pNumPages->click();
    EXPECT_EQ(preview.PagesShown(), 2);
    EXPECT_EQ(preview.CurrentPage(), pages - 1);
    EXPECT_EQ(preview.m_pNumPages->text(), "&One Page");
    EXPECT_FALSE(preview.m_pNext->isEnabled());
    EXPECT_EQ(remembered, 2);

    // The next preview starts as the last one was left.
    PrintPreviewWindow again(request, out.printer, remembered);
    EXPECT_EQ(again.PagesShown(), 2);
    EXPECT_EQ(again.CurrentPage(), 1);

    bool printAsked = false;
    QObject::connect(&again, &PrintPreviewWindow::PrintRequested, [&] { printAsked = true; });
    again.m_pPrint->click();
    EXPECT_TRUE(printAsked);
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

// Pixels of ink in a preview of bytes, as shown on screen.
int PreviewInk(const ByteString& bytes, int pagesShown) {
    PdfPrinter out;
    PrintRequest request;
    request.source = std::make_shared<ByteTextPrintSource>(bytes, DisplayCodec::Latin1);
    request.viewUsesSystemFont = true;
    PrintPreviewWindow preview(request, out.printer, pagesShown);
    preview.resize(900, 800);
    preview.show();
    QApplication::processEvents();
    const QImage shot = preview.grab().toImage();
    if (qEnvironmentVariableIsSet("SKARVEL_SAVE_PREVIEW"))
        shot.save(qEnvironmentVariable("SKARVEL_SAVE_PREVIEW"));
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) ++ink;
    return ink;
}

// The sheets on screen carry the text at a readable size: a font resolved for
// the screen instead of the printer would leave them almost blank.
TEST(PrintTest, PreviewDrawsThePages) {
    const int blank = PreviewInk("", 1);
    const int onePage = PreviewInk(Numbered(60).toStdString(), 1);
    const int twoPages = PreviewInk(Numbered(200).toStdString(), 2);
    EXPECT_GT(onePage, blank + 1000);
    EXPECT_GT(twoPages, onePage + 500);
}

// Every side keeps at least 10 mm, or more where the printer asks for it, and
// each printed page says its number at the foot.
TEST(PrintTest, MarginsAndPageNumbersInTheFooter) {
    for (const double asked : {3.5, 15.0}) {
        PdfPrinter out;
        out.printer.setPageMargins(QMarginsF(asked, asked, asked, asked), QPageLayout::Millimeter);
        ByteTextPrintSource source(Numbered(150).toStdString(), DisplayCodec::Latin1);
        ASSERT_EQ(PrintPages(out.printer, source, PrinterDefaultFont()).status,
                  PrintStatus::Printed);
        const QMarginsF m = out.printer.pageLayout().margins(QPageLayout::Millimeter);
        for (const double side : {m.left(), m.top(), m.right(), m.bottom()})
            EXPECT_NEAR(side, std::max(asked, 10.0), 0.01) << asked;
        QStringList pages = PdfText(out.path).split(u'\f');
        pages.removeLast();  // after the last form feed
        ASSERT_GT(pages.size(), 1);
        for (int i = 0; i < pages.size(); ++i) {
            const QStringList lines = pages[i].trimmed().split(u'\n');
            EXPECT_EQ(lines.last().trimmed(), QString("Page %1").arg(i + 1));
            // The footer stands below the text, never in its place.
            EXPECT_TRUE(lines.first().startsWith("line ")) << lines.first().toStdString();
        }
    }
}

// The sheet stands in the middle of the preview, not against its left edge.
TEST(PrintTest, PreviewCentresTheSheet) {
    PdfPrinter out;
    PrintRequest request;
    request.source = std::make_shared<ByteTextPrintSource>("text", DisplayCodec::Latin1);
    request.viewUsesSystemFont = true;
    PrintPreviewWindow preview(request, out.printer, 1);
    preview.resize(1100, 700);
    preview.show();
    QApplication::processEvents();
    const QImage shot = preview.grab().toImage();
    // The white sheet on the middle row of the picture.
    const int y = shot.height() / 2;
    int left = -1, right = -1;
    for (int x = 0; x < shot.width(); ++x) {
        if (shot.pixel(x, y) != qRgb(255, 255, 255)) continue;
        if (left < 0) left = x;
        right = x;
    }
    ASSERT_GE(left, 0);
    EXPECT_NEAR(left, shot.width() - 1 - right, 40) << left << " " << right;
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
