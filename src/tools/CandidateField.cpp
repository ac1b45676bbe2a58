#include "tools/CandidateField.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace skarvel {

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
    f.setPixelSize(std::max(6, pixelHeight));
    return f;
}

CandidateField::CandidateField(int id, QWidget* parent) : QLineEdit(parent), m_nId(id) {
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    setEnabled(false);
}

void CandidateField::SetBytes(const ByteString& bytes, DisplayCodec codec) {
    m_bytes = bytes;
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
    if (marked == m_bMarked) return;
    m_bMarked = marked;
    update();
}

void CandidateField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    emit focusGained();
}

void CandidateField::paintEvent(QPaintEvent* e) {
    // The field's own text stays empty: the frame comes from the style, the
    // candidate is drawn cell by cell so no byte is ever hidden or replaced.
    QLineEdit::paintEvent(e);
    if (m_cells.empty()) return;

    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &opt, this)
                           .adjusted(1, 1, -1, -1)
                           .intersected(rect().adjusted(2, 2, -2, -2));
    if (area.isEmpty()) return;

    // A character is one glyph; a byte that does not decode is a narrow box
    // with its two hex digits one above the other, so even three such bytes
    // fit a field.
    struct Piece {
        QString text;  // the glyph, or the byte's two hex digits
        bool boxed;
    };
    std::vector<Piece> pieces;
    for (const Cell& c : m_cells) {
        if (c.kind == CellKind::Char) {
            pieces.push_back({QString::fromUcs4(&c.ch, 1), false});
            continue;
        }
        for (Offset i = c.start; i < c.start + c.length; ++i)
            pieces.push_back({QStringLiteral("%1")
                                  .arg(static_cast<unsigned char>(m_bytes[static_cast<size_t>(i)]),
                                       2, 16, QLatin1Char('0'))
                                  .toUpper(),
                              true});
    }

    const QFont digits = CandidateFont(std::max(6, (area.height() - 2) / 2));
    const QFontMetrics dm(digits);
    const int boxWidth = dm.horizontalAdvance(QStringLiteral("D")) + 3;
    // Glyphs as large as the field allows, smaller when the candidate is wide.
    QFont font;
    int width = 0;
    for (int px = area.height() * 4 / 5;; --px) {
        font = CandidateFont(px);
        const QFontMetrics fm(font);
        width = 0;
        for (const Piece& p : pieces)
            width += p.boxed ? boxWidth + 1 : fm.horizontalAdvance(p.text);
        if (width <= area.width() || px <= 7) break;
    }

    QPainter painter(this);
    if (m_bMarked && isEnabled()) {
        // A frame only, within the field's own: the field keeps its white
        // ground, on which the dialog's focus sink, standing inside a field,
        // stays unseen.
        const QColor mark = palette().color(QPalette::Active, QPalette::Highlight);
        painter.setPen(QPen(mark, 2));
        painter.drawRect(QRectF(rect()).adjusted(3, 3, -3, -3));
    }
    painter.setClipRect(area);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    int x = area.left() + std::max(0, (area.width() - width) / 2);
    for (const Piece& p : pieces) {
        if (p.boxed) {
            painter.setFont(digits);
            const int h = std::min(area.height(), 2 * dm.height() + 1);
            const QRect box(x, area.center().y() - h / 2, boxWidth, h);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            const QRect top(box.left(), box.top(), box.width(), box.height() / 2);
            painter.drawText(top, Qt::AlignCenter, p.text.left(1));
            painter.drawText(top.translated(0, box.height() / 2), Qt::AlignCenter, p.text.mid(1));
            x += boxWidth + 1;
        } else {
            painter.setFont(font);
            const int w = QFontMetrics(font).horizontalAdvance(p.text);
            painter.drawText(QRect(x, area.top(), w, area.height()), Qt::AlignCenter, p.text);
            x += w;
        }
    }
}

}  // namespace skarvel
