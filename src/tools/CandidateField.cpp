/*
 * Draws one candidate byte string inside a read-only line edit without ever setting the edit's own
 * text. SetBytes keeps the bytes, splits them into decoded characters and undecodable runs, and
 * fills the tooltip and accessible texts. Layout turns those cells into pieces: a glyph per
 * character, or a boxed pair of hex digits per undecodable byte. It then shrinks both fonts until
 * the pieces fit and centres them. paintEvent lets the style draw the frame, adds the optional
 * mark, then draws the pieces that Layout placed. Gaining focus emits focusGained.
 */
#include "tools/CandidateField.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace skarvel {

// Each byte becomes two upper-case hex digits, zero-padded, so 0x0A reads "0A"; an empty string
// yields an empty result.
QString HexBytes(const ByteString& bytes) {
    QStringList parts;
    for (unsigned char b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

QFont CandidateField::CandidateFont(int pixelHeight) {
    QFont f;
    // Families the system lacks are skipped; the rest fall back as usual.
    f.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                   QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                   QStringLiteral("VL Gothic"), QStringLiteral("Droid Sans Fallback"),
                   QStringLiteral("DejaVu Sans")});
    // Zero or negative heights from a tiny field still give a drawable 6-pixel font.
    f.setPixelSize(std::max(6, pixelHeight));
    return f;
}

CandidateField::CandidateField(int id, QWidget* parent) : QLineEdit(parent), m_nId(id) {
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The field starts disabled and stays so until something enables it for a non-empty candidate.
    setEnabled(false);
}

void CandidateField::SetBytes(const ByteString& bytes, DisplayCodec codec) {
    m_bytes = bytes;
    // Cleared before splitting, so an empty candidate leaves no cells and draws nothing.
    m_cells.clear();
    if (!bytes.empty())
        SplitCells(codec, bytes, 0, static_cast<Offset>(bytes.size()), {}, ShiftState::Ascii,
                   m_cells);
    setToolTip(HexBytes(bytes));
    setAccessibleName(DecodeText(codec, bytes));
    setAccessibleDescription(HexBytes(bytes));
    update();
}

void CandidateField::SetMarked(bool marked) {
    // An unchanged mark skips the repaint.
    if (marked == m_bMarked) return;
    m_bMarked = marked;
    update();
}

void CandidateField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    emit focusGained();
}

CandidateField::Drawing CandidateField::Layout() const {
    Drawing d;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // The style's content rectangle, shrunk by one pixel, but never closer than two pixels to the
    // widget's edge.
    d.area = style()
                 ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
                 .adjusted(1, 1, -1, -1)
                 .intersected(rect().adjusted(2, 2, -2, -2));
    // With no room or no cells, the drawing has no pieces and paintEvent draws only the frame.
    if (d.area.isEmpty() || m_cells.empty()) return d;

    for (const Cell& c : m_cells) {
        if (c.kind == CellKind::Char) {
            d.pieces.push_back({QString::fromUcs4(&c.ch, 1), false, {}});
            continue;
        }
        // A cell that does not decode yields one boxed piece per byte, read from m_bytes at the
        // cell's own offsets.
        for (Offset i = c.start; i < c.start + c.length; ++i)
            d.pieces.push_back(
                {QStringLiteral("%1")
                     .arg(static_cast<unsigned char>(m_bytes[static_cast<size_t>(i)]), 2, 16,
                          QLatin1Char('0'))
                     .toUpper(),
                 true,
                 {}});
    }

    // Glyphs and digits as large as the field's height allows, both smaller
    // together until the candidate fits the field's width.
    const int maxGlyph = d.area.height() * 4 / 5;
    // Two digit rows stacked, plus three pixels for the box lines; for example, an area 25 high
    // gives glyphs of 20 and digits of 11.
    const int maxDigit = std::max(6, (d.area.height() - 3) / 2);
    int width = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    // Each pass lowers both sizes by one pixel; the loop ends once the pieces fit or both sizes
    // reach their floors of 7 and 6.
    for (int shrink = 0;; ++shrink) {
        d.glyphs = CandidateFont(std::max(7, maxGlyph - shrink));
        d.digits = CandidateFont(std::max(6, maxDigit - shrink));
        const QFontMetrics fm(d.glyphs);
        const QFontMetrics dm(d.digits);
        boxWidth = dm.horizontalAdvance(QStringLiteral("D")) + 3;
        boxHeight = std::min(d.area.height(), 2 * dm.height() + 1);
        width = 0;
        for (const Piece& p : d.pieces)
            width += p.boxed ? boxWidth + 1 : fm.horizontalAdvance(p.text);
        if (width <= d.area.width() || (maxGlyph - shrink <= 7 && maxDigit - shrink <= 6)) break;
    }
    const QFontMetrics fm(d.glyphs);
    // A layout wider than the area starts at its left edge, and the clip in paintEvent cuts off
    // the overflow.
    int x = d.area.left() + std::max(0, (d.area.width() - width) / 2);
    for (Piece& p : d.pieces) {
        if (p.boxed) {
            p.rect =
                QRect(x, d.area.top() + (d.area.height() - boxHeight) / 2, boxWidth, boxHeight);
            x += boxWidth + 1;
        } else {
            const int w = fm.horizontalAdvance(p.text);
            p.rect = QRect(x, d.area.top(), w, d.area.height());
            x += w;
        }
    }
    return d;
}

void CandidateField::paintEvent(QPaintEvent* e) {
    // The field's own text stays empty: the frame comes from the style, the
    // candidate is drawn cell by cell so no byte is ever hidden or replaced.
    QLineEdit::paintEvent(e);
    // The layout is recomputed on every paint, so a resize picks new font sizes.
    const Drawing d = Layout();
    if (d.pieces.empty()) return;

    QPainter painter(this);
    // A disabled field never shows the mark.
    if (m_bMarked && isEnabled()) {
        // A frame only, within the field's own: the field keeps its white
        // ground, on which the dialog's focus sink, standing inside a field,
        // stays unseen.
        const QColor mark = palette().color(QPalette::Active, QPalette::Highlight);
        painter.setPen(QPen(mark, 2));
        painter.drawRect(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
    painter.setClipRect(d.area);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    for (const Piece& p : d.pieces) {
        if (p.boxed) {
            painter.setFont(d.digits);
            // The rectangle is trimmed by one pixel so the box's right and bottom lines stay
            // inside the piece.
            painter.drawRect(p.rect.adjusted(0, 0, -1, -1));
            const QRect top(p.rect.left(), p.rect.top(), p.rect.width(), p.rect.height() / 2);
            // The first digit goes in the top half and the second in the bottom half.
            painter.drawText(top, Qt::AlignCenter, p.text.left(1));
            painter.drawText(top.translated(0, p.rect.height() / 2), Qt::AlignCenter,
                             p.text.mid(1));
        } else {
            painter.setFont(d.glyphs);
            painter.drawText(p.rect, Qt::AlignCenter, p.text);
        }
    }
}

}  // namespace skarvel
