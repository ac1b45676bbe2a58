#pragma once
// Printing a document: the printer font, the page loop with its progress box
// and Cancel, the print dialog and the printer-setup dialog. Print preview is
// in PrintPreviewWindow.h.

#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>

#include "framework/print/PrintSource.h"

class QLabel;
class QPaintDevice;
class QPainter;
class QRect;
class QPrinter;
class QWidget;

namespace skarvel {

// The font that prints what the view shows (screen: the view's window; null
// takes the primary screen). A view in the system font prints
// in the printer's default font; any other font is the view's, its height
// scaled by the vertical resolutions of printer and screen and its width by
// the horizontal ones.
QFont PrinterFont(const QFont& viewFont, bool viewUsesSystemFont, const QPaintDevice* screen,
                  const QPaintDevice* printer);
// A font named "system" (any case) is the system font.
bool IsSystemFontName(const QFont& font);
// The printer's default font: a fixed-pitch face at 10 points.
QFont PrinterDefaultFont();

// Pages keep at least this margin on every side, whatever the printer offers.
inline constexpr double kMinimumMarginMm = 10.0;
// Takes the printer's own margins, each widened to kMinimumMarginMm.
void UseMinimumMargins(QPrinter& printer);
// The footer's font: the printing font sized in the device's pixels.
QFont FooterFont(const QFont& font, const QPaintDevice* device);
// The part of a page the text fills: all but the footer's two lines.
QRect BodyRect(const QRect& pageRect, const QFont& footerFont);
// "Page N" centred on the last line of the page.
void DrawFooter(QPainter& painter, const QRect& pageRect, const QFont& footerFont, int page);

// Told about each page before it is printed; answers whether to go on.
class PrintProgress {
public:
    virtual ~PrintProgress() = default;
    virtual void SetPageCount(int pages) = 0;
    // False stops printing before `page`; the job is then abandoned.
    virtual bool StartPage(int page) = 0;
};

enum class PrintStatus { Printed, Cancelled, Failed };

struct PrintResult {
    PrintStatus status = PrintStatus::Failed;
    int pagesPrinted = 0;
};

// Prints the pages of source onto printer in font, honouring the printer's
// page range. No dialog; progress (if any) may cancel between pages.
PrintResult PrintPages(QPrinter& printer, PrintSource& source, const QFont& font,
                       PrintProgress* progress = nullptr);

// The box shown while printing: "Printing", the title, "on the", the printer
// and the page, with Cancel.
class PrintProgressBox : public QDialog, public PrintProgress {
    Q_OBJECT
public:
    PrintProgressBox(const QString& title, const QString& printerName, QWidget* parent = nullptr);
    void SetPageCount(int pages) override;
    bool StartPage(int page) override;
    bool IsCancelled() const { return m_bCancelled; }
    QString PageText() const;

public slots:
    void Cancel() { m_bCancelled = true; }

private:
    QLabel* m_pPage = nullptr;
    bool m_bCancelled = false;
};

// What a view tells the print command about itself.
struct PrintRequest {
    // Shared so a preview window can keep it; a view that is its own source
    // passes a pointer with a no-op deleter.
    std::shared_ptr<PrintSource> source;
    QString title;                    // the document's title, for the progress box
    QFont viewFont;                   // the font the view shows the text in
    bool viewUsesSystemFont = false;  // the view was never given a font of its own
};

// The two places where the Print command waits for the user; tests and
// callers with their own prompts put theirs in.
struct PrintHooks {
    // Lets the user choose printer and pages; false cancels. Default: the print dialog.
    std::function<bool(QPrinter& printer, QWidget* parent)> choosePrinter;
    // Tells the user printing failed. Default: a warning box.
    std::function<void(const QString& message, QWidget* parent)> report;
};

// The whole Print command: the print dialog (Cancel ends it), then the pages
// with the progress box. A failure is reported.
PrintResult PrintWithDialog(QWidget* parent, QPrinter& printer, const PrintRequest& request,
                            const PrintHooks& hooks = {});

// The printer-setup dialog on printer; false when cancelled.
bool PrintSetup(QWidget* parent, QPrinter& printer);

// The printer's name as the progress box shows it ("PDF file" when printing to a file).
QString PrinterDisplayName(const QPrinter& printer);

}  // namespace skarvel
