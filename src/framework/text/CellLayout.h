#pragma once
// Measuring and drawing cells, shared by the view on screen and by printing.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <array>
#include <span>
#include <vector>

#include "framework/text/ByteDocument.h"
#include "framework/text/DisplayCodec.h"

class QPainter;
class QPaintDevice;

namespace skarvel {

// Widths of characters and boxes in one font on one device, cached: a
// screenful asks for the same few hundred widths over and over.
class CellMetrics {
public:
    explicit CellMetrics(const QFont& font, QPaintDevice* device = nullptr);

    qreal lineHeight() const { return m_lineHeight; }
    qreal ascent() const { return m_ascent; }
    qreal tabWidth() const { return m_tabWidth; }
    qreal averageWidth() const { return m_average; }
    const QFont& font() const { return m_font; }
    const QFont& boxFont() const { return m_boxFont; }
    const QFontMetricsF& boxMetrics() const { return m_boxFm; }

    qreal charWidth(char32_t ch);
    qreal boxWidth(const Cell& cell, const ByteString& text);
    // Width of `cell` when it starts at x (tabs reach to the next stop).
    qreal cellWidth(const Cell& cell, const ByteString& text, qreal x);

private:
    QFont m_font;
    QFont m_boxFont;
    QFontMetricsF m_fm;
    QFontMetricsF m_boxFm;
    qreal m_lineHeight = 0;
    qreal m_ascent = 0;
    qreal m_tabWidth = 0;
    qreal m_average = 0;
    std::vector<float> m_bmp;  // -1: not measured yet
    QHash<char32_t, float> m_astral;
    std::array<float, 512> m_boxes{};  // Control and Invalid boxes by kind and byte
    QHash<QString, float> m_labelled;  // Escape and Invisible boxes by label
};

// One line's cells and their x positions.
struct LineLayout {
    Offset line = -1;
    Offset start = 0;
    Offset contentEnd = 0;  // before the line break
    Offset end = 0;         // after the line break
    std::vector<Cell> cells;
    std::vector<qreal> x;  // left edge of each cell, then the line's width
    std::array<Offset, 2> restarts{-1, -1};

    // Shaped glyphs of each run of characters, made on first drawing and kept
    // with the layout: repainting an unchanged line shapes nothing.
    struct TextRun {
        size_t first = 0;
        size_t last = 0;  // one past
        QList<QGlyphRun> glyphs;
        qreal ascent = 0;
    };
    mutable std::vector<TextRun> runs;
    mutable bool runsMade = false;

    qreal width() const { return x.empty() ? 0 : x.back(); }
    // Index of the first cell starting at or after `offset`.
    size_t indexAt(Offset offset) const;
    // x of a caret at `offset` (offsets in the line break give the line end).
    qreal xOf(Offset offset) const;
    // Cell boundary nearest to x.
    Offset offsetAtX(qreal x) const;
};

// Lays out line `line` of `doc`; restarts are offsets where decoding begins
// afresh (the selection's ends). `state` is the shift state at line start;
// returns the state at the line's end.
ShiftState LayoutLine(const ByteDocument& doc, DisplayCodec codec, CellMetrics& metrics,
                      Offset line, std::span<const Offset> restarts, ShiftState state,
                      LineLayout& out);

// Width of every line, without restarts, for the horizontal scroll range.
qreal MeasureLine(const ByteDocument& doc, DisplayCodec codec, CellMetrics& metrics, Offset line,
                  ShiftState* state, std::vector<Cell>& scratch);

struct CellColors {
    QColor text, highlight, highlightedText, control, invalid, boxFrame;
    QColor mark;  // background of marked ranges
};

// Box images for Control, Invalid and Escape cells, cached per label and
// colour: drawing a pixmap is many times quicker than drawing small text.
class BoxCache {
public:
    void clear() { m_pixmaps.clear(); }
    const QPixmap& get(const QString& label, qreal width, qreal height, CellMetrics& metrics,
                       const QColor& frame, const QColor& fg, qreal dpr);

private:
    QHash<QString, QPixmap> m_pixmaps;
};

void DrawBox(QPainter& p, const QRectF& rect, const QString& label, CellMetrics& metrics,
             const QColor& frame, const QColor& fg);

// Draws the cells of `layout` whose x lies in [clipLeft, clipRight), the
// line's top-left at `origin`; bytes in [selStart, selEnd) highlighted.
void DrawLine(QPainter& p, const LineLayout& layout, const ByteString& text, CellMetrics& metrics,
              QPointF origin, qreal clipLeft, qreal clipRight, Offset selStart, Offset selEnd,
              const CellColors& colors, BoxCache* boxes);

}  // namespace skarvel
