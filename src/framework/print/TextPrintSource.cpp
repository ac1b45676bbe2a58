/*
 * Implements PrintSource for a text held as bytes. Paginate splits the bytes into lines, decodes
 * each with the given decoder, expands tabs, wraps each line at the page width with QTextLayout
 * and keeps the resulting rows. DrawPage then draws one page's slice of those rows. The font is
 * fixed in the layout device's pixels, and both methods measure with that stored device, so a page
 * drawn through the preview's scaled painter matches the printed one. Paginate has to run before
 * DrawPage, and again after any change of device, page or font.
 */
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "framework/print/PrintSource.h"

namespace skarvel {

namespace {

// Names for the bytes 0x00 to 0x1F, indexed by byte value; DecodeLatin1Line shows them in angle
// brackets.
const char* const kControlNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                       "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                       "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                       "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Tab stops fall every 8 columns of the expanded output. Example: "ab\tc" becomes "ab", six
// spaces, then "c".
QString ExpandTabs(const QString& text) {
    if (!text.contains(u'\t')) return text;
    QString out;
    for (QChar c : text) {
        if (c == u'\t') {
            // The do-while always adds at least one space, so a tab that starts on a stop advances
            // a full 8 columns.
            do out += u' ';
            while (out.size() % 8 != 0);
        } else {
            out += c;
        }
    }
    return out;
}

// CR, LF and CRLF each end a line. Text after the last terminator forms its own line, but a
// terminator at the very end adds no empty line. Examples: "a\r\nb\n" gives "a","b"; "a\n\nb"
// gives "a","","b"; empty input gives no lines.
std::vector<ByteString> SplitLines(const ByteString& bytes) {
    std::vector<ByteString> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') continue;
        lines.push_back(bytes.substr(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

}  // namespace

// Bytes below 0x20 other than tab become their names in angle brackets, and 0x7F becomes <DEL>.
// Every other byte maps to the character of the same code. Tab is left for ExpandTabs.
QString DecodeLatin1Line(const ByteString& line) {
    QString out;
    out.reserve(static_cast<qsizetype>(line.size()));
    for (unsigned char b : line) {
        if (b < 0x20 && b != '\t')
            out += u'<' + QLatin1String(kControlNames[b]) + u'>';
        else if (b == 0x7F)
            out += QLatin1String("<DEL>");
        else
            out += QChar(b);
    }
    return out;
}

TextPrintSource::TextPrintSource(ByteString bytes, LineDecoder decode)
    : m_bytes(std::move(bytes)), m_decode(std::move(decode)) {}

int TextPrintSource::Paginate(QPaintDevice* device, const QRect& pageRect, const QFont& font) {
    m_device = device;
    m_font = QFont(font, device);
    // Fix the size in the layout device's pixels: a size in points would be
    // resolved again for the preview's screen and come out far too small there.
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(
            std::max(1, qRound(m_font.pointSizeF() * device->logicalDpiY() / 72.0)));
    m_rows.clear();
    const QFontMetricsF fm(m_font, device);
    // Counts only whole lines that fit the page height, and at least 1. Example: height 6000 with
    // a spacing of 100 gives 60 rows.
    m_rowsPerPage = std::max(1, static_cast<int>(pageRect.height() / fm.lineSpacing()));

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const ByteString& line : SplitLines(m_bytes)) {
        const QString text = ExpandTabs(m_decode(line));
        // An empty line still takes one blank row.
        if (text.isEmpty()) {
            m_rows.emplace_back();
            continue;
        }
        QTextLayout layout(text, m_font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            // Each row is cut at the page width, at a word boundary where possible, else anywhere
            // inside a long word.
            row.setLineWidth(pageRect.width());
            m_rows.push_back(text.mid(row.textStart(), row.textLength()));
        }
        layout.endLayout();
    }
    // Rounds up: 121 rows at 60 a page make 3 pages. No rows still make 1 page.
    return std::max<int>(1, static_cast<int>((m_rows.size() + m_rowsPerPage - 1) / m_rowsPerPage));
}

void TextPrintSource::DrawPage(QPainter& painter, const QRect& pageRect, int page) {
    painter.setFont(m_font);
    const QFontMetricsF fm(m_font, m_device);
    // Pages are 1-based. A page past the end draws nothing, since first is then at or beyond the
    // row count.
    const std::size_t first = static_cast<std::size_t>(page - 1) * m_rowsPerPage;
    const std::size_t last = std::min(m_rows.size(), first + m_rowsPerPage);
    // The first baseline sits one ascent below the top, and each later row is one line spacing
    // lower.
    qreal baseline = pageRect.top() + fm.ascent();
    for (std::size_t i = first; i < last; ++i, baseline += fm.lineSpacing())
        painter.drawText(QPointF(pageRect.left(), baseline), m_rows[i]);
}

}  // namespace skarvel
