/*
 * Prints a document through Qt. PrintWithDialog lets the user choose a printer through a hook or
 * QPrintDialog, works out the printing font, shows a PrintProgressBox and runs PrintPages.
 * PrintPages widens the margins, paginates the source into the printable area less a footer, and
 * draws each page of the chosen range with a "Page N" footer. The margin, footer-font, body and
 * footer helpers are also used by the preview window, so both lay pages out alike. The progress
 * box processes events between pages, so Cancel can stop the loop, which then abandons the job.
 */
#include "framework/print/Printing.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "doc/Messages.h"
#include "framework/Document.h"

namespace skarvel {

bool IsSystemFontName(const QFont& font) {
    // The comparison ignores case, so "System" and "SYSTEM" match too.
    return font.family().compare(QLatin1String("system"), Qt::CaseInsensitive) == 0;
}

QFont PrinterDefaultFont() {
    // Qt's fixed-pitch system font, set to 10 points.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10);
    return font;
}

QFont PrinterFont(const QFont& viewFont, bool viewUsesSystemFont, const QPaintDevice* screen,
                  const QPaintDevice* printer) {
    // QFont(font, printer) binds the font to the printer, so its point size resolves at the
    // printer's resolution.
    if (viewUsesSystemFont || IsSystemFontName(viewFont))
        return QFont(PrinterDefaultFont(), printer);

    // Without a window at hand, the screen the view is most likely on.
    double screenDpiX = 96, screenDpiY = 96;
    // The screen DPI comes from the given device if there is one, else from the primary screen,
    // else it stays 96.
    if (screen) {
        screenDpiX = screen->logicalDpiX();
        screenDpiY = screen->logicalDpiY();
    } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        screenDpiX = primary->logicalDotsPerInchX();
        screenDpiY = primary->logicalDotsPerInchY();
    }
    // Example: a 600 dpi printer and a 96 dpi screen give 6.25, so a 16-pixel view font prints at
    // 100 printer pixels.
    const double scaleY = printer->logicalDpiY() / screenDpiY;
    const double scaleX = printer->logicalDpiX() / screenDpiX;
    QFont font(viewFont, printer);
    // A size in points already means the same height on every device; a size
    // in pixels is the screen's and has to grow with the printer's resolution.
    if (viewFont.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(viewFont.pixelSize() * scaleY))));
    // Qt sizes a font by the vertical resolution; where the printer's dots are
    // not square in the same way as the screen's, stretch the width to match.
    if (std::abs(scaleX - scaleY) > 1e-6) {
        // A stretch of 0 means unset and is treated as 100, normal width. Example: printer 600x300
        // dpi, screen 96x96: scaleX 6.25 and scaleY 3.125 give a stretch of 200, kept within
        // 1..4000.
        const int stretch = viewFont.stretch() > 0 ? viewFont.stretch() : 100;
        font.setStretch(std::clamp(int(std::lround(stretch * scaleX / scaleY)), 1, 4000));
    }
    return font;
}

void UseMinimumMargins(QPrinter& printer) {
    // Margins are compared in millimetres. The layout is only set when at least one side was
    // widened, so it stays untouched otherwise.
    const QMarginsF m = printer.pageLayout().margins(QPageLayout::Millimeter);
    const QMarginsF at(std::max(m.left(), kMinimumMarginMm), std::max(m.top(), kMinimumMarginMm),
                       std::max(m.right(), kMinimumMarginMm),
                       std::max(m.bottom(), kMinimumMarginMm));
    if (at != m) printer.setPageMargins(at, QPageLayout::Millimeter);
}

QFont FooterFont(const QFont& font, const QPaintDevice* device) {
    // In the device's pixels, so the preview's scaled painter draws it as the
    // printer will.
    QFont f(font);
    // A point size becomes pixels at the device's vertical DPI. Example: 10 pt at 600 dpi gives
    // 10*600/72 = 83.3, which rounds to 83 pixels.
    if (f.pixelSize() <= 0)
        f.setPixelSize(std::max(1, qRound(f.pointSizeF() * device->logicalDpiY() / 72.0)));
    return f;
}

QRect BodyRect(const QRect& pageRect, const QFont& footerFont) {
    // Two footer lines come off the bottom: DrawFooter uses the last one, and the one above it
    // separates the footer from the text.
    return pageRect.adjusted(0, 0, 0, -2 * QFontMetrics(footerFont).height());
}

void DrawFooter(QPainter& painter, const QRect& pageRect, const QFont& footerFont, int page) {
    painter.save();
    painter.setFont(footerFont);
    painter.setPen(Qt::black);
    const QFontMetrics fm(footerFont);
    // QRect::bottom() is top+height-1, so bottom()+1-height puts the footer line's last row on the
    // page's last row.
    const QRect line(pageRect.left(), pageRect.bottom() + 1 - fm.height(), pageRect.width(),
                     fm.height());
    // The page number fills the message's argument.
    painter.drawText(line, Qt::AlignCenter, Text(MessageId::PrintingPage).arg(page));
    painter.restore();
}

PrintResult PrintPages(QPrinter& printer, PrintSource& source, const QFont& font,
                       PrintProgress* progress) {
    PrintResult result;
    // These are the same margins the preview applies, so printed pages break where the preview
    // showed.
    UseMinimumMargins(printer);
    QPainter painter;
    // If the painter cannot start, the result stays Failed with no pages printed.
    if (!painter.begin(&printer)) return result;

    const QRect pageRect(QPoint(0, 0),
                         printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const QFont footer = FooterFont(font, &printer);
    const QRect body = BodyRect(pageRect, footer);
    const int count = source.Paginate(&printer, body, font);
    int first = 1, last = count;
    // A fromPage of 0 means no range, and a toPage of 0 means up to the end. Both are clipped to
    // the page count. Example: 5 pages with a range of 3..9 prints pages 3 to 5. A start past the
    // end prints nothing and still reports Printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    }
    // The progress is told the document's page count, not the size of the range.
    if (progress) progress->SetPageCount(count);

    result.status = PrintStatus::Printed;
    for (int page = first; page <= last; ++page) {
        // StartPage is asked before every page. False aborts the job, ends the painter and returns
        // Cancelled with the pages counted so far.
        if (progress && !progress->StartPage(page)) {
            printer.abort();
            painter.end();
            // What was printed to a file so far is not the document the user asked for.
            if (!printer.outputFileName().isEmpty()) QFile::remove(printer.outputFileName());
            result.status = PrintStatus::Cancelled;
            return result;
        }
        // newPage only comes between pages, because begin already opened the first one. On failure
        // the loop stops and the painter is still ended below.
        if (page > first && !printer.newPage()) {
            result.status = PrintStatus::Failed;
            break;
        }
        source.DrawPage(painter, body, page);
        DrawFooter(painter, pageRect, footer, page);
        ++result.pagesPrinted;
    }
    // A failing end turns Printed into Failed; a status that is already Failed or Cancelled is
    // kept.
    if (!painter.end() && result.status == PrintStatus::Printed)
        result.status = PrintStatus::Failed;
    return result;
}

PrintProgressBox::PrintProgressBox(const QString& title, const QString& printerName,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QApplication::applicationDisplayName());
    auto* layout = new QVBoxLayout(this);
    for (const QString& line :
         {Text(MessageId::Printing), title, Text(MessageId::PrintingOnThe), printerName}) {
        auto* label = new QLabel(line, this);
        label->setAlignment(Qt::AlignHCenter);
        layout->addWidget(label);
    }
    m_pPage = new QLabel(this);
    m_pPage->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_pPage);
    auto* buttons = new QDialogButtonBox(this);
    // Cancel only sets the flag; the loop sees it at the next StartPage.
    QPushButton* cancel = buttons->addButton(Text(MessageId::Cancel), QDialogButtonBox::RejectRole);
    connect(cancel, &QPushButton::clicked, this, &PrintProgressBox::Cancel);
    layout->addWidget(buttons);
}

void PrintProgressBox::SetPageCount(int) {}

bool PrintProgressBox::StartPage(int page) {
    m_pPage->setText(Text(MessageId::PrintingPage).arg(page));
    // Let the box repaint and the Cancel button be clicked between pages.
    QCoreApplication::processEvents();
    // The flag can be set by Cancel during the processEvents call just above.
    return !m_bCancelled;
}

QString PrintProgressBox::PageText() const { return m_pPage->text(); }

PrintResult PrintWithDialog(QWidget* parent, QPrinter& printer, const PrintRequest& request,
                            const PrintHooks& hooks) {
    PrintResult result;
    // Starting from Cancelled means a dismissed dialog returns Cancelled with no pages.
    result.status = PrintStatus::Cancelled;
    // The job's name in the printer queue; the dialog proposes it for a PDF.
    printer.setDocName(request.title);
    // A choosePrinter hook replaces the print dialog entirely; the lambda only runs when there is
    // no hook.
    const bool chosen = hooks.choosePrinter ? hooks.choosePrinter(printer, parent) : [&] {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!chosen) return result;

    // The font is worked out after the dialog because the chosen printer decides the resolution it
    // is scaled for.
    const QFont font = PrinterFont(request.viewFont, request.viewUsesSystemFont, parent, &printer);
    PrintProgressBox box(request.title, PrinterDisplayName(printer), parent);
    // Escape or the window's close button cancels like the button.
    QObject::connect(&box, &QDialog::rejected, &box, &PrintProgressBox::Cancel);
    // Application-modal, so the rest of the interface takes no input while StartPage processes
    // events.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // Blocks until printing ends; the box lives on the stack until then.
    result = PrintPages(printer, *request.source, font, &box);
    box.hide();
    // Only a failure is reported; a cancelled job ends silently.
    if (result.status == PrintStatus::Failed) {
        const QString message = Text(MessageId::PrintFailed);
        if (hooks.report)
            hooks.report(message, parent);
        else
            QMessageBox::warning(parent, Text(MessageId::AppCaption), message);
    }
    return result;
}

bool PrintSetup(QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString PrinterDisplayName(const QPrinter& printer) {
    // When printing to a file, the output file's name is shown instead of a printer name.
    if (printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return printer.outputFileName();
    return printer.printerName();
}

}  // namespace skarvel
