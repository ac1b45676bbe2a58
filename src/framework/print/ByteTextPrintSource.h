#pragma once
// Prints a text as the byte-exact view shows it: characters through the
// view's display codec, control and undecodable bytes as labelled boxes.

#include <memory>
#include <vector>

#include "framework/print/PrintSource.h"
#include "framework/text/CellLayout.h"

class QPagedPaintDevice;

namespace skarvel {

class ByteTextPrintSource : public PrintSource {
public:
    // Prints bytes as they are now: later edits do not reach an open preview.
    ByteTextPrintSource(const ByteString& bytes, DisplayCodec codec);
    ~ByteTextPrintSource() override;

    int Paginate(QPaintDevice* device, const QRect& pageRect, const QFont& font) override;
    void DrawPage(QPainter& painter, const QRect& pageRect, int page) override;

private:
    // One printed line: cells [first, last) of a text line.
    struct Row {
        std::size_t line = 0;
        std::size_t first = 0, last = 0;
    };

    ByteDocument m_document;
    DisplayCodec m_codec;
    std::unique_ptr<CellMetrics> m_pMetrics;
    std::vector<LineLayout> m_lines;
    std::vector<Row> m_rows;
    int m_nRowsPerPage = 1;
};

// Prints the whole of `bytes` onto `device` (a QPrinter or any paged device)
// in `font`: no header, long lines continue on the next printed line, cells
// drawn as on screen. Returns the number of pages.
int PrintBytes(QPagedPaintDevice* device, const ByteString& bytes, DisplayCodec codec,
               const QFont& font);

}  // namespace skarvel
