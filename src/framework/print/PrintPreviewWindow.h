#pragma once
// Print preview in a window of its own: one or two pages side by side, page
// stepping, three zoom steps, and Print to leave the preview for the print
// dialog. The application keeps the page count last chosen (see
// PreviewPagesChanged) and hands it to the next preview.

#include <QDialog>

#include "framework/print/Printing.h"

class QPrinter;
class QPushButton;
class QScrollArea;

namespace skarvel {

class PreviewPane;

class PrintPreviewWindow : public QDialog {
    Q_OBJECT
public:
    // Lays request.source out on printer's pages, exactly as printing would;
    // shows two pages side by side when previewPages is 2, else one.
    PrintPreviewWindow(PrintRequest request, QPrinter& printer, int previewPages,
                       QWidget* parent = nullptr);
    ~PrintPreviewWindow() override;

    int PageCount() const { return m_nPageCount; }
    // The first page shown (1-based).
    int CurrentPage() const { return m_nCurrent; }
    int PagesShown() const { return m_nPages; }
    int ZoomStep() const { return m_nZoom; }

    QPushButton* m_pPrint = nullptr;
    QPushButton* m_pNext = nullptr;
    QPushButton* m_pPrev = nullptr;
    QPushButton* m_pNumPages = nullptr;
    QPushButton* m_pZoomIn = nullptr;
    QPushButton* m_pZoomOut = nullptr;
    QPushButton* m_pClose = nullptr;

signals:
    // "&Print..." was pressed; the window has closed with Accepted.
    void PrintRequested();
    // The user switched between one and two pages.
    void PreviewPagesChanged(int pages);

public slots:
    void OnPrint();
    void OnNextPage();
    void OnPrevPage();
    void OnNumPages();
    void OnZoomIn();
    void OnZoomOut();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PreviewPane;
    void Update();

    PrintRequest m_request;
    QRectF m_paperRect;  // the whole sheet, printer pixels
    QRectF m_pageRect;   // the printable part of it, in the same pixels
    QRect m_bodyRect;    // the part the text fills, above the footer; from the page's corner
    QFont m_footerFont;
    QScrollArea* m_pScroll = nullptr;
    PreviewPane* m_pPane = nullptr;
    int m_nPageCount = 1;
    int m_nCurrent = 1;
    int m_nPages = 1;
    int m_nZoom = 0;  // 0: the pages fit the window; 1 and 2 enlarge them
};

}  // namespace skarvel
