/*
 * Measures and draws the cells that a line of bytes splits into, for both the on-screen view and
 * printing. CellMetrics caches advance widths for one font on one device. LayoutLine gets a line's
 * cells from SplitCells and adds their widths into left edges in x, ending with the line's width;
 * MeasureLine does the same sum without keeping the cells. DrawLine paints a LineLayout in three
 * passes: the selection highlight, then character runs shaped once by MakeRuns and kept in the
 * layout's mutable runs, then boxes for non-character cells, drawn directly or through BoxCache
 * pixmaps.
 */
#include "framework/text/CellLayout.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace skarvel {

namespace {
// Shaping costs time and may move glyphs off the cell edges we measured;
// the text here needs neither ligatures nor kerning.
QFont Unshaped(QFont font) {
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}
// The box font is 70% of the base size but at least 6 px or 5 pt. For example, a 12 px font gives
// 12 * 7 / 10 = 8 px in integer arithmetic. Fonts sized in points take the floating-point branch.
QFont BoxFontFor(const QFont& base) {
    QFont f = base;
    if (base.pixelSize() > 0)
        f.setPixelSize(std::max(6, base.pixelSize() * 7 / 10));
    else
        f.setPointSizeF(std::max(5.0, base.pointSizeF() * 0.7));
    return f;
}
// Padding on each side of a box label; a box is the label's advance plus twice this plus two more.
constexpr qreal kBoxPad = 2.0;
}  // namespace

// m_boxFont is built from m_font and the metrics from both fonts, so this works only because the
// members are declared in that order. m_bmp has one slot per BMP code point, each starting
// unmeasured.
CellMetrics::CellMetrics(const QFont& font, QPaintDevice* device)
    : m_font(Unshaped(font)),
      m_boxFont(BoxFontFor(m_font)),
      m_fm(m_font, device),
      m_boxFm(m_boxFont, device),
      m_bmp(65536, -1.0f) {
    // The height is rounded up to whole pixels so that lines stack at integer y positions.
    m_lineHeight = std::ceil(std::max(m_fm.height(), m_fm.lineSpacing()));
    m_ascent = m_fm.ascent();
    m_average = m_fm.averageCharWidth();
    // This fallback is for fonts that report no average character width.
    if (m_average <= 0) m_average = m_fm.horizontalAdvance(QLatin1Char('x'));
    // Tab stops fall every eight average widths.
    m_tabWidth = 8 * m_average;
    m_boxes.fill(-1.0f);
}

// Widths are measured on first request. BMP code points use the flat table, and code points beyond
// it use the hash.
qreal CellMetrics::charWidth(char32_t ch) {
    if (ch < 0x10000) {
        float& w = m_bmp[ch];
        if (w < 0) w = static_cast<float>(m_fm.horizontalAdvance(QChar(static_cast<char16_t>(ch))));
        return w;
    }
    auto it = m_astral.find(ch);
    if (it == m_astral.end())
        it = m_astral.insert(ch,
                             static_cast<float>(m_fm.horizontalAdvance(QString::fromUcs4(&ch, 1))));
    return *it;
}

// Escape and Invisible labels vary freely, so they are cached by label text. Control and Invalid
// boxes are indexed by kind and low byte instead: Control uses slots 0–255 and Invalid uses 256 +
// byte, so an invalid 0x9F lands in slot 415.
qreal CellMetrics::boxWidth(const Cell& cell, const ByteString& text) {
    if (cell.kind == CellKind::Escape || cell.kind == CellKind::Invisible) {
        const QString label = CellLabel(cell, text);
        auto it = m_labelled.find(label);
        if (it == m_labelled.end())
            it = m_labelled.insert(
                label, static_cast<float>(m_boxFm.horizontalAdvance(label) + 2 * kBoxPad + 2));
        return *it;
    }
    const size_t at = (cell.kind == CellKind::Invalid ? 256u : 0u) + (cell.ch & 0xFF);
    float& w = m_boxes[at];
    if (w < 0)
        w = static_cast<float>(m_boxFm.horizontalAdvance(CellLabel(cell, text)) + 2 * kBoxPad + 2);
    return w;
}

qreal CellMetrics::cellWidth(const Cell& cell, const ByteString& text, qreal x) {
    switch (cell.kind) {
        case CellKind::Char:
            return charWidth(cell.ch);
        case CellKind::Tab: {
            // The next stop is strictly past x. With tabWidth 56, x = 60 gives floor(1.07) + 1 =
            // 2, a stop at 112 and a width of 52. At x = 56 the tab takes a full 56, never zero.
            // The 1e-6 lets an x a rounding error short of a stop count as at it.
            const qreal next = (std::floor(x / m_tabWidth + 1e-6) + 1) * m_tabWidth;
            return next - x;
        }
        default:
            return boxWidth(cell, text);
    }
}

// This returns cells.size() when every cell starts before offset.
size_t LineLayout::indexAt(Offset offset) const {
    auto it = std::lower_bound(cells.begin(), cells.end(), offset,
                               [](const Cell& c, Offset o) { return c.start < o; });
    return static_cast<size_t>(it - cells.begin());
}

// Offsets inside the line break, at or past contentEnd, give the line's width.
qreal LineLayout::xOf(Offset offset) const {
    if (offset >= contentEnd) return width();
    return x[indexAt(offset)];
}

// The search leaves out x's last entry, the width, so i is at most cells.size() and px lies in
// cell i - 1. Example: with x = {0, 10, 20} and px = 14, i = 2 and cell 1 has mid 15, so the
// result is cells[1].start. With px = 16 the result is contentEnd.
Offset LineLayout::offsetAtX(qreal px) const {
    if (cells.empty() || px <= 0) return start;
    auto it = std::upper_bound(x.begin(), x.end() - 1, px);
    size_t i = static_cast<size_t>(it - x.begin());  // px lies in cell i - 1
    if (i == 0) return start;
    if (i > cells.size()) return contentEnd;
    const size_t cell = i - 1;
    const qreal mid = (x[cell] + x[cell + 1]) / 2;
    return px < mid ? cells[cell].start
                    : (cell + 1 < cells.size() ? cells[cell + 1].start : contentEnd);
}

// Resetting runsMade keeps runs shaped for the old cells from being reused. The last line has no
// next line start, so its end is the document length.
ShiftState LayoutLine(const ByteDocument& doc, DisplayCodec codec, CellMetrics& metrics,
                      Offset line, std::span<const Offset> restarts, ShiftState state,
                      LineLayout& out) {
    out.line = line;
    out.start = doc.lineStart(line);
    out.contentEnd = doc.lineContentEnd(line);
    out.end = line + 1 < doc.lineCount() ? doc.lineStart(line + 1) : doc.length();
    out.cells.clear();
    out.x.clear();
    out.runs.clear();
    out.runsMade = false;
    state = SplitCells(codec, doc.bytes(), out.start, out.contentEnd, restarts, state, out.cells);
    // One slot more than the cell count holds the trailing width.
    out.x.reserve(out.cells.size() + 1);
    qreal x = 0;
    for (const Cell& c : out.cells) {
        out.x.push_back(x);
        x += metrics.cellWidth(c, doc.bytes(), x);
    }
    out.x.push_back(x);
    return state;
}

// The caller reuses scratch across lines to avoid allocating again. The state goes in and out
// through the pointer, so calls chain from line to line.
qreal MeasureLine(const ByteDocument& doc, DisplayCodec codec, CellMetrics& metrics, Offset line,
                  ShiftState* state, std::vector<Cell>& scratch) {
    scratch.clear();
    *state = SplitCells(codec, doc.bytes(), doc.lineStart(line), doc.lineContentEnd(line), {},
                        *state, scratch);
    qreal x = 0;
    for (const Cell& c : scratch) x += metrics.cellWidth(c, doc.bytes(), x);
    return x;
}

// The half-pixel inset puts a 1 px pen on the pixel grid inside rect. save and restore hand the
// caller its painter state back unchanged.
void DrawBox(QPainter& p, const QRectF& rect, const QString& label, CellMetrics& metrics,
             const QColor& frame, const QColor& fg) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(frame, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setFont(metrics.boxFont());
    p.setPen(fg);
    p.drawText(rect, Qt::AlignCenter, label);
    p.restore();
}

const QPixmap& BoxCache::get(const QString& label, qreal width, qreal height, CellMetrics& metrics,
                             const QColor& frame, const QColor& fg, qreal dpr) {
    // The NUL separators keep adjacent fields from running together into the same key.
    const QString key = label + QChar(0) + QString::number(frame.rgba()) + QChar(0) +
                        QString::number(fg.rgba()) + QChar(0) + QString::number(width) + QChar(0) +
                        QString::number(height);
    auto it = m_pixmaps.find(key);
    if (it != m_pixmaps.end()) return *it;
    // The pixmap is sized in device pixels; with its ratio set it draws at the logical width and
    // height.
    QPixmap pm(
        QSize(static_cast<int>(std::ceil(width * dpr)), static_cast<int>(std::ceil(height * dpr))));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        DrawBox(p, QRectF(0, 0, width, height), label, metrics, frame, fg);
    }
    // The returned reference points into the hash and stays valid only until the next insertion or
    // clear().
    return *m_pixmaps.insert(key, pm);
}

namespace {
void AppendChar(QString& text, char32_t ch) {
    if (ch < 0x10000)
        text.append(QChar(static_cast<char16_t>(ch)));
    else
        text.append(QString::fromUcs4(&ch, 1));
}

// Runs stop at every box and tab, and after a bounded number of characters so
// a very long line draws only the runs that reach into view.
constexpr size_t kMaxRun = 128;

// runsMade and runs are mutable, so a const layout can keep its shaped glyphs. Runs break at each
// non-Char cell and after kMaxRun cells, so 300 characters in a row give runs of 128, 128 and 44.
// If shaping yields no valid line, the run is still stored, with no glyphs, so run indices keep
// matching cells.
void MakeRuns(const LineLayout& layout, CellMetrics& metrics) {
    if (layout.runsMade) return;
    layout.runsMade = true;
    const auto& cells = layout.cells;
    QString text;
    for (size_t i = 0; i < cells.size();) {
        if (cells[i].kind != CellKind::Char) {
            ++i;
            continue;
        }
        LineLayout::TextRun run;
        run.first = i;
        text.clear();
        while (i < cells.size() && cells[i].kind == CellKind::Char && i - run.first < kMaxRun) {
            AppendChar(text, cells[i].ch);
            ++i;
        }
        run.last = i;
        QTextLayout shaper(text, metrics.font());
        shaper.setCacheEnabled(true);
        shaper.beginLayout();
        QTextLine line = shaper.createLine();
        shaper.endLayout();
        if (line.isValid()) {
            run.ascent = line.ascent();
            run.glyphs = shaper.glyphRuns();
        }
        layout.runs.push_back(std::move(run));
    }
}
}  // namespace

void DrawLine(QPainter& p, const LineLayout& layout, const ByteString& text, CellMetrics& metrics,
              QPointF origin, qreal clipLeft, qreal clipRight, Offset selStart, Offset selEnd,
              const CellColors& colors, BoxCache* boxes) {
    const auto& cells = layout.cells;
    const qreal h = metrics.lineHeight();
    // First cell that reaches into the clip.
    size_t i = static_cast<size_t>(
        std::upper_bound(layout.x.begin(), layout.x.end() - 1, clipLeft) - layout.x.begin());
    if (i > 0) --i;
    auto selected = [&](const Cell& c) { return c.start >= selStart && c.start < selEnd; };

    // Highlight first, so text and boxes are drawn over it.
    if (selStart < selEnd) {
        // b is the first cell at or after selEnd, so x[b] is the highlight's right edge.
        const size_t a = std::max(i, layout.indexAt(selStart));
        const size_t b = layout.indexAt(selEnd);
        if (a < b) {
            const qreal x0 = std::max(layout.x[a], clipLeft);
            const qreal x1 = std::min(layout.x[b], clipRight);
            if (x0 < x1)
                p.fillRect(QRectF(origin.x() + x0, origin.y(), x1 - x0, h), colors.highlight);
        }
        // A selected line break shows as a sliver after the line.
        if (layout.end > layout.contentEnd && selStart <= layout.contentEnd &&
            selEnd > layout.contentEnd && layout.width() < clipRight)
            p.fillRect(
                QRectF(origin.x() + layout.width(), origin.y(), metrics.averageWidth() / 2, h),
                colors.highlight);
    }

    MakeRuns(layout, metrics);
    // Characters: each run drawn once, or in pieces clipped to and around the
    // highlight so selected glyphs take the highlighted colour.
    qreal selLeft = 0;
    qreal selRight = 0;
    if (selStart < selEnd) {
        selLeft = layout.x[layout.indexAt(selStart)];
        selRight = layout.x[layout.indexAt(selEnd)];
    }
    // This finds the first run whose end lies past cell i, the first run reaching into the clip.
    auto runAt =
        std::lower_bound(layout.runs.begin(), layout.runs.end(), i,
                         [](const LineLayout::TextRun& r, size_t at) { return r.last <= at; });
    for (; runAt != layout.runs.end() && layout.x[runAt->first] < clipRight; ++runAt) {
        const qreal x0 = layout.x[runAt->first];
        const qreal x1 = layout.x[runAt->last];
        const QPointF at(origin.x() + x0, origin.y() + metrics.ascent() - runAt->ascent);
        auto draw = [&](const QColor& pen) {
            p.setPen(pen);
            for (const QGlyphRun& g : runAt->glyphs) p.drawGlyphRun(at, g);
        };
        // A run is drawn from its shaped glyphs when it lies inside the clip
        // and on one side of the highlight. A piece of a run is drawn from its
        // own cells: clipping whole runs would still put every glyph into a
        // printed page's content, past the margin and twice over.
        const struct {
            qreal left, right;
            const QColor& pen;
        } pieces[] = {
            {x0, std::min(x1, selLeft), colors.text},
            {std::max(x0, selLeft), std::min(x1, selRight), colors.highlightedText},
            {std::max(x0, selRight), x1, colors.text},
        };
        for (const auto& piece : pieces) {
            const qreal left = std::max(piece.left, clipLeft);
            const qreal right = std::min(piece.right, clipRight);
            if (left >= right) continue;
            // Whole cells covering [left, right).
            size_t a = static_cast<size_t>(std::upper_bound(layout.x.begin() + runAt->first,
                                                            layout.x.begin() + runAt->last, left) -
                                           layout.x.begin());
            a = std::max(runAt->first, a - 1);
            size_t b = static_cast<size_t>(
                std::lower_bound(layout.x.begin() + a, layout.x.begin() + runAt->last, right) -
                layout.x.begin());
            if (a == runAt->first && b == runAt->last) {
                draw(piece.pen);
                continue;
            }
            QString text;
            for (size_t k = a; k < b; ++k) AppendChar(text, cells[k].ch);
            p.setPen(piece.pen);
            p.setFont(metrics.font());
            p.drawText(QPointF(origin.x() + layout.x[a], origin.y() + metrics.ascent()), text);
        }
    }

    // Box pixmaps are made at the device's pixel ratio, or 1.0 when the painter has no device.
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Char cells were drawn as runs above, and Tab cells draw nothing here. Boxes sit one pixel in
    // from the line's top and bottom.
    while (i < cells.size() && layout.x[i] < clipRight) {
        const Cell& c = cells[i];
        const bool sel = selected(c);
        if (c.kind == CellKind::Char) {
            ++i;
            continue;
        }
        if (c.kind != CellKind::Tab) {
            const qreal w = layout.x[i + 1] - layout.x[i];
            const QColor fg = sel ? colors.highlightedText
                                  : (c.kind == CellKind::Invalid ? colors.invalid : colors.control);
            const QColor frame = sel ? colors.highlightedText : colors.boxFrame;
            const QString label = CellLabel(c, text);
            const QPointF at(origin.x() + layout.x[i], origin.y() + 1);
            if (boxes)
                p.drawPixmap(at, boxes->get(label, w, h - 2, metrics, frame, fg, dpr));
            else
                DrawBox(p, QRectF(at, QSizeF(w, h - 2)), label, metrics, frame, fg);
        }
        ++i;
    }
}

}  // namespace skarvel
