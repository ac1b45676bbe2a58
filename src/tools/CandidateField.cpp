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

    struct Piece {
        QString text;
        bool boxed;
    };
    std::vector<Piece> pieces;
    for (const Cell& c : m_cells) {
        if (c.kind == CellKind::Char)
            pieces.push_back({QString::fromUcs4(&c.ch, 1), false});
        else
            pieces.push_back({CellLabel(c, m_bytes), true});
    }

    // Shrink until everything fits: a field shows its whole candidate.
    int px = area.height() * 4 / 5;
    QFont font, small;
    int width = 0;
    for (;; --px) {
        font = CandidateFont(px);
        small = CandidateFont(std::max(6, px * 3 / 5));
        const QFontMetrics fm(font), sm(small);
        width = 0;
        for (const Piece& p : pieces)
            width += p.boxed ? sm.horizontalAdvance(p.text) + 4 : fm.horizontalAdvance(p.text);
        if (width <= area.width() || px <= 6) break;
    }

    QPainter painter(this);
    painter.setClipRect(area);
    const QColor ink =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    painter.setPen(ink);
    int x = area.left() + std::max(0, (area.width() - width) / 2);
    for (const Piece& p : pieces) {
        if (p.boxed) {
            painter.setFont(small);
            const int w = QFontMetrics(small).horizontalAdvance(p.text) + 4;
            const int h = QFontMetrics(small).height();
            const QRect box(x, area.center().y() - h / 2, w - 1, h);
            painter.drawRect(box);
            painter.drawText(box, Qt::AlignCenter, p.text);
            x += w;
        } else {
            painter.setFont(font);
            const int w = QFontMetrics(font).horizontalAdvance(p.text);
            painter.drawText(QRect(x, area.top(), w, area.height()), Qt::AlignCenter, p.text);
            x += w;
        }
    }
}

}  // namespace skarvel
