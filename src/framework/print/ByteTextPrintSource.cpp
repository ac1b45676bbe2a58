#include "framework/print/ByteTextPrintSource.h"

#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

namespace skarvel {

ByteTextPrintSource::ByteTextPrintSource(const ByteString& bytes, DisplayCodec codec)
    : m_codec(codec) {
    m_document.setMaxLength(static_cast<Offset>(bytes.size()));
    m_document.setBytes(bytes);
}

ByteTextPrintSource::~ByteTextPrintSource() = default;

int ByteTextPrintSource::Paginate(QPaintDevice* device, const QRect& pageRect, const QFont& font) {
    // Sizes in the layout device's pixels, so the preview's scaled painter
    // draws the page as the printer will (a point size would be resolved
    // again for the screen).
    QFont fixed(font, device);
    if (fixed.pixelSize() <= 0)
        fixed.setPixelSize(std::max(1, qRound(fixed.pointSizeF() * device->logicalDpiY() / 72.0)));
    m_pMetrics = std::make_unique<CellMetrics>(fixed, device);
    const qreal lineHeight = m_pMetrics->lineHeight();
    m_nRowsPerPage = std::max(1, static_cast<int>(pageRect.height() / lineHeight));

    m_lines.assign(static_cast<std::size_t>(m_document.lineCount()), {});
    m_rows.clear();
    ShiftState state = ShiftState::Ascii;
    for (std::size_t l = 0; l < m_lines.size(); ++l) {
        LineLayout& layout = m_lines[l];
        state =
            LayoutLine(m_document, m_codec, *m_pMetrics, static_cast<Offset>(l), {}, state, layout);
        // A line wider than the page goes on over as many printed lines as it
        // needs; nothing past the right edge is lost. A cell wider than the
        // page still gets a printed line of its own.
        std::size_t first = 0;
        do {
            std::size_t last = std::min(first + 1, layout.cells.size());
            while (last < layout.cells.size() &&
                   layout.x[last + 1] - layout.x[first] <= pageRect.width())
                ++last;
            m_rows.push_back({l, first, last});
            first = last;
        } while (first < layout.cells.size());
    }
    return std::max(1, static_cast<int>((m_rows.size() + m_nRowsPerPage - 1) / m_nRowsPerPage));
}

void ByteTextPrintSource::DrawPage(QPainter& painter, const QRect& pageRect, int page) {
    CellColors colors;
    colors.text = Qt::black;
    colors.highlight = Qt::transparent;
    colors.highlightedText = Qt::black;
    colors.control = QColor(0x1a, 0x4f, 0xa0);
    colors.invalid = QColor(0xb0, 0x1c, 0x1c);
    colors.boxFrame = QColor(0x70, 0x70, 0x70);

    const qreal lineHeight = m_pMetrics->lineHeight();
    const std::size_t begin = static_cast<std::size_t>(page - 1) * m_nRowsPerPage;
    const std::size_t end = std::min(m_rows.size(), begin + m_nRowsPerPage);
    for (std::size_t i = begin; i < end; ++i) {
        const Row& row = m_rows[i];
        const LineLayout& layout = m_lines[row.line];
        const qreal left = layout.cells.empty() ? 0 : layout.x[row.first];
        const qreal right = layout.cells.empty() ? 0 : layout.x[row.last];
        const QPointF origin(pageRect.left() - left,
                             pageRect.top() + static_cast<qreal>(i - begin) * lineHeight);
        DrawLine(painter, layout, m_document.bytes(), *m_pMetrics, origin, left, right, 0, 0,
                 colors, nullptr);
    }
}

int PrintBytes(QPagedPaintDevice* device, const ByteString& bytes, DisplayCodec codec,
               const QFont& font) {
    ByteTextPrintSource source(bytes, codec);
    const QRect page(0, 0, device->width(), device->height());
    const int pages = source.Paginate(device, page, font);
    QPainter p;
    if (!p.begin(device)) return 0;
    for (int i = 1; i <= pages; ++i) {
        if (i > 1) device->newPage();
        source.DrawPage(p, page, i);
    }
    return pages;
}

}  // namespace skarvel
