/*
 * Shows a print preview in a dialog of its own. The constructor lays the request's source out with
 * the printer's margins, page geometry and font; PreviewPane then draws one or two sheets at a
 * time through a painter that scales printer pixels down to screen pixels. Each button slot, the
 * resize handler and the key handler change m_nCurrent, m_nPages or m_nZoom and then call Update,
 * which refreshes the button labels and enabled states and resizes or repaints the pane.
 * PreviewPane reads the window's private geometry through friendship, so the paper, page and body
 * rectangles are set before Update first runs.
 */
#include "framework/print/PrintPreviewWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "doc/Messages.h"
#include "framework/Document.h"

namespace skarvel {

namespace {

constexpr int kGap = 16;                           // screen pixels around and between sheets
// m_nZoom indexes this array, so OnZoomIn, OnZoomOut and Update keep it within 0..2; adding a
// factor means raising those limits too.
constexpr qreal kZoomFactors[] = {1.0, 2.0, 4.0};  // times the size that fits the window

}  // namespace

// Draws the sheets; the source draws in printer pixels under a scaling painter.
class PreviewPane : public QWidget {
public:
    // The pane keeps no geometry of its own and reads everything from the window on each call. It
    // becomes the scroll area's widget, and the scroll area is a child of the window.
    explicit PreviewPane(PrintPreviewWindow* window) : QWidget(window), m_pWindow(window) {}

    // Screen pixels per printer pixel at the current zoom.
    qreal Scale() const {
        const QSize room = m_pWindow->m_pScroll->maximumViewportSize();
        const QRectF paper = m_pWindow->m_paperRect;
        const int n = m_pWindow->m_nPages;
        // The horizontal room, less n+1 gaps, is shared by n paper widths; the vertical room, less
        // two gaps, holds one paper height; the smaller ratio wins. Example: viewport 880x700,
        // paper 4960x7016, n=2: (880-48)/9920 = 0.0839 and (700-32)/7016 = 0.0952, so the fit is
        // 0.0839.
        const qreal fit = std::min((room.width() - kGap * (n + 1)) / (paper.width() * n),
                                   (room.height() - kGap * 2) / paper.height());
        // The 0.01 floor keeps the scale positive when the viewport is smaller than the gaps,
        // where the fit would be zero or negative.
        return std::max<qreal>(fit, 0.01) * kZoomFactors[m_pWindow->m_nZoom];
    }

    // The size the sheets take at the current scale: n sheets and n+1 gaps across, one sheet and
    // two gaps down. At zoom 0 this fits inside the viewport; at higher zooms Update gives the
    // pane this size so that the scroll area scrolls.
    QSize Needed() const {
        const qreal s = Scale();
        const QRectF paper = m_pWindow->m_paperRect;
        const int n = m_pWindow->m_nPages;
        return QSize(int(paper.width() * s * n) + kGap * (n + 1),
                     int(paper.height() * s) + kGap * 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().dark());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const qreal s = Scale();
        const QRectF paper = m_pWindow->m_paperRect;
        const QRectF page = m_pWindow->m_pageRect;
        const QRect pageRect(QPoint(0, 0), page.size().toSize());
        const QRect body = m_pWindow->m_bodyRect;
        // The sheets stand in the middle of whatever room the window gives them.
        const QSize needed = Needed();
        // Clamped at 0 so that sheets larger than the pane start at its left and top edges instead
        // of off-screen.
        const QPointF origin(std::max(0, (width() - needed.width()) / 2),
                             std::max(0, (height() - needed.height()) / 2));
        for (int i = 0; i < m_pWindow->m_nPages; ++i) {
            const int number = m_pWindow->m_nCurrent + i;
            // A one-page document in two-page mode leaves the second slot empty.
            if (number > m_pWindow->m_nPageCount) break;
            const QRectF sheet(origin + QPointF(kGap + i * (paper.width() * s + kGap), kGap),
                               QSizeF(paper.width() * s, paper.height() * s));
            // A shadow offset by 3 screen pixels, drawn under the white sheet.
            painter.fillRect(sheet.translated(3, 3), Qt::black);
            painter.fillRect(sheet, Qt::white);
            painter.save();
            // Moves the origin to the printable area's corner inside the sheet, which is the
            // margin offset scaled to the screen. The scale that follows lets the source and the
            // footer draw in printer pixels exactly as when printing.
            painter.translate(sheet.topLeft() + (page.topLeft() - paper.topLeft()) * s);
            painter.scale(s, s);
            // pageRect starts at (0,0) in printer pixels, the same frame PrintPages uses, so the
            // clip bounds drawing to the printable area.
            painter.setClipRect(pageRect);
            painter.setPen(Qt::black);
            // m_bodyRect is the rectangle given to Paginate, as DrawPage requires.
            m_pWindow->m_request.source->DrawPage(painter, body, number);
            DrawFooter(painter, pageRect, m_pWindow->m_footerFont, number);
            // Restoring drops this sheet's translate, scale and clip before the next sheet is
            // placed.
            painter.restore();
        }
    }

private:
    PrintPreviewWindow* m_pWindow;
};

PrintPreviewWindow::PrintPreviewWindow(PrintRequest request, QPrinter& printer, int previewPages,
                                       QWidget* parent)
    : QDialog(parent), m_request(std::move(request)) {
    setWindowTitle(m_request.title);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    // Each button is made with autoDefault off, so a focused button does not become the dialog's
    // default and Enter does not press it.
    auto add = [&](MessageId id, void (PrintPreviewWindow::*slot)()) {
        auto* button = new QPushButton(Text(id), this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        bar->addWidget(button);
        return button;
    };
    m_pPrint = add(MessageId::PreviewPrint, &PrintPreviewWindow::OnPrint);
    m_pNext = add(MessageId::PreviewNextPage, &PrintPreviewWindow::OnNextPage);
    m_pPrev = add(MessageId::PreviewPrevPage, &PrintPreviewWindow::OnPrevPage);
    m_pNumPages = add(MessageId::PreviewTwoPage, &PrintPreviewWindow::OnNumPages);
    m_pZoomIn = add(MessageId::PreviewZoomIn, &PrintPreviewWindow::OnZoomIn);
    m_pZoomOut = add(MessageId::PreviewZoomOut, &PrintPreviewWindow::OnZoomOut);
    // Close rejects the dialog, so PrintRequested is not emitted.
    m_pClose = add(MessageId::PreviewClose, &QDialog::reject);
    bar->addStretch();
    layout->addLayout(bar);

    m_pScroll = new QScrollArea(this);
    m_pScroll->setAlignment(Qt::AlignCenter);
    m_pScroll->setBackgroundRole(QPalette::Dark);
    m_pPane = new PreviewPane(this);
    m_pScroll->setWidget(m_pPane);
    layout->addWidget(m_pScroll, 1);

    // The same layout device, page size and font as printing, so the preview
    // breaks lines and pages where the printed copy will.
    UseMinimumMargins(printer);
    // Both rectangles are in the printer's device pixels at its resolution. The paint rect lies
    // inside the full rect, offset by the margins that UseMinimumMargins has just fixed.
    const int dpi = printer.resolution();
    m_paperRect = printer.pageLayout().fullRectPixels(dpi);
    m_pageRect = printer.pageLayout().paintRectPixels(dpi);
    const QFont font =
        PrinterFont(m_request.viewFont, m_request.viewUsesSystemFont, this, &printer);
    m_footerFont = FooterFont(font, &printer);
    // The body starts at the page's own corner, as in PrintPages, so Paginate breaks pages here
    // where printing will.
    m_bodyRect = BodyRect(QRect(QPoint(0, 0), m_pageRect.size().toSize()), m_footerFont);
    // Paginate stores its layout in the source, and DrawPage later reads it. Printing paginates
    // again for whichever printer the user then chooses.
    m_nPageCount = m_request.source->Paginate(&printer, m_bodyRect, font);

    // Any value other than 2 means one page.
    m_nPages = previewPages == 2 ? 2 : 1;
    resize(900, 800);
    Update();
}

PrintPreviewWindow::~PrintPreviewWindow() = default;

void PrintPreviewWindow::OnPrint() {
    // Accepting first hides the dialog as Accepted before receivers of PrintRequested run.
    accept();
    emit PrintRequested();
}

void PrintPreviewWindow::OnNextPage() {
    // Steps one page even in two-page mode, stopping once the last page is shown. Example: 5
    // pages, two shown, current 4: 4+1 < 5 is false, so it stays at 4.
    if (m_nCurrent + m_nPages - 1 < m_nPageCount) ++m_nCurrent;
    Update();
}

void PrintPreviewWindow::OnPrevPage() {
    if (m_nCurrent > 1) --m_nCurrent;
    Update();
}

void PrintPreviewWindow::OnNumPages() {
    m_nPages = m_nPages == 1 ? 2 : 1;
    // Two pages at the end of the document show the last two.
    if (m_nPages == 2 && m_nCurrent == m_nPageCount && m_nCurrent > 1) --m_nCurrent;
    Update();
    // Emitted after Update so that the application can keep the choice for the next preview.
    emit PreviewPagesChanged(m_nPages);
}

void PrintPreviewWindow::OnZoomIn() {
    // Capped at 2, the last index of kZoomFactors.
    m_nZoom = std::min(m_nZoom + 1, 2);
    Update();
}

void PrintPreviewWindow::OnZoomOut() {
    m_nZoom = std::max(m_nZoom - 1, 0);
    Update();
}

void PrintPreviewWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A new viewport size changes Scale, so the pane is resized or repainted to match.
    Update();
}

// Page Down and Page Up step pages; every other key goes to QDialog, which closes the dialog on
// Escape.
void PrintPreviewWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageDown:
            OnNextPage();
            break;
        case Qt::Key_PageUp:
            OnPrevPage();
            break;
        default:
            QDialog::keyPressEvent(event);
    }
}

void PrintPreviewWindow::Update() {
    // The button offers the other choice.
    m_pNumPages->setText(
        Text(m_nPages == 2 ? MessageId::PreviewOnePage : MessageId::PreviewTwoPage));
    // These are the same conditions OnPrevPage and OnNextPage test before they step.
    m_pPrev->setEnabled(m_nCurrent > 1);
    m_pNext->setEnabled(m_nCurrent + m_nPages - 1 < m_nPageCount);
    m_pZoomIn->setEnabled(m_nZoom < 2);
    m_pZoomOut->setEnabled(m_nZoom > 0);
    // At zoom 0 the scroll area sizes the pane to the viewport, so the sheets fit. At zooms 1 and
    // 2 the pane keeps a fixed size and scroll bars appear.
    m_pScroll->setWidgetResizable(m_nZoom == 0);
    // Needed depends on the viewport size through Scale, so it is applied again after each resize
    // or zoom.
    if (m_nZoom > 0) m_pPane->resize(m_pPane->Needed());
    m_pPane->update();
}

}  // namespace skarvel
