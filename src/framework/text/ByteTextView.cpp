/*
 * Shows and edits a ByteDocument through a display codec, laying each line out as cells with the
 * CellLayout functions and painting them on a scroll-area viewport. Widths of all lines are
 * measured in remeasure and kept per line, while full layouts are built lazily by layoutFor and
 * cached by line number. Document changes come back through onDocumentChanged, which moves caret
 * and anchor, measures again only the lines it must and shifts cached layouts to their new lines.
 * Every edit from keys, the input method, the clipboard or the menu goes through userReplace,
 * which checks read-only and length before writing to the document and placing the caret. Caret
 * and anchor are byte offsets, and the selection is their ordered pair.
 */
#include "framework/text/ByteTextView.h"

#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "framework/text/CellLayout.h"
#include "framework/text/TextViewMessages.h"

namespace skarvel {

namespace {
// Pixels between the viewport's left edge and x 0 of every line; painting, hit-testing and the
// caret rectangle all add or subtract it.
constexpr qreal kLeftMargin = 3;
// Line 1 keeps clear of the top edge, so boxed cells on it show their top border.
constexpr qreal kTopMargin = 3;

// Word classes for double-click and Ctrl+arrows: a run of one class is a word.
int WordClass(const Cell& c) {
    // Tabs and spaces get class 0, which the word moves skip over; any cell that is neither Tab
    // nor Char gets 6, so a run of such cells is a word of its own. For "ab  cd" the classes are 1
    // 1 0 0 1 1.
    switch (c.kind) {
        case CellKind::Tab:
            return 0;
        case CellKind::Char:
            break;
        default:
            return 6;
    }
    const char32_t ch = c.ch;
    // QChar holds one UTF-16 unit, so its space test is only asked below 0x10000.
    if (ch == ' ' || ch == 0x3000 || (ch < 0x10000 && QChar(static_cast<char16_t>(ch)).isSpace()))
        return 0;
    if (ch >= 0x3040 && ch <= 0x309F) return 2;                                      // hiragana
    if ((ch >= 0x30A0 && ch <= 0x30FF) || (ch >= 0xFF66 && ch <= 0xFF9F)) return 3;  // katakana
    if ((ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0x3400 && ch <= 0x4DBF) || ch == 0x3005) return 4;
    // The kana and ideograph ranges are tested before isLetterOrNumber, which would put them in
    // class 1, so a change of script ends a word.
    if (ch == '_' || QChar::isLetterOrNumber(ch)) return 1;
    return 5;
}
}  // namespace

// Per-view state: caches tied to this view's codec, font and selection, plus drag and input-method
// state.
struct ByteTextView::Private {
    std::unique_ptr<CellMetrics> metrics;
    // Only lines laid out so far; dropped wholesale by remeasure and by layoutFor once it holds
    // more than 4096 lines.
    std::unordered_map<Offset, LineLayout> layouts;
    std::vector<float> widths;       // per line, for the horizontal range
    // onDocumentChanged finds the old line numbers of a change here; when its size differs from
    // widths everything is measured again.
    std::vector<Offset> lineStarts;  // as they were when widths were taken
    qreal maxWidth = 0;
    // Passed to every DrawLine call; cleared on font and palette changes.
    BoxCache boxes;
    QString preedit;
    // Position of the composition's own cursor, in UTF-16 units into preedit.
    int preeditCursor = 0;
    QBasicTimer blink;
    bool caretShown = true;
    bool dragging = false;
    // Set by a double-click so the following drag grows the selection by whole words around
    // wordAnchorStart..wordAnchorEnd.
    bool wordDrag = false;
    Offset wordAnchorStart = 0;
    Offset wordAnchorEnd = 0;
    // Negative means unset: the first vertical move takes the caret's x, later vertical moves
    // reuse it, any other move resets it.
    qreal desiredX = -1;                           // kept over vertical moves
    // drawMarks relies on the order to stop at the first mark starting past a line.
    std::vector<std::pair<Offset, Offset>> marks;  // sorted by start
};

// The own document and the metrics are created before setDocument, which falls back on the one and
// measures with the other; the fixed-pitch font set last arrives in changeEvent, which rebuilds
// the metrics and measures again.
ByteTextView::ByteTextView(QWidget* parent) : QAbstractScrollArea(parent), d(new Private) {
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ownDocument = std::make_unique<ByteDocument>();
    d->metrics = std::make_unique<CellMetrics>(font());
    setDocument(m_ownDocument.get());
    // A fixed-pitch face keeps columns of bytes and boxes lined up.
    QWidget::setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

ByteTextView::~ByteTextView() {
    // Drops every connection from the document, including the destroyed handler, so a shared
    // document outliving the view never calls into it.
    if (m_document) disconnect(m_document, nullptr, this, nullptr);
}

// Null means the view's own document. Connections from the previous document to this view, the
// destroyed lambda among them, are removed before the new ones are made.
void ByteTextView::setDocument(ByteDocument* document) {
    if (!document) document = m_ownDocument.get();
    if (m_document) disconnect(m_document, nullptr, this, nullptr);
    m_document = document;
    connect(document, &ByteDocument::changed, this, &ByteTextView::onDocumentChanged);
    if (document != m_ownDocument.get()) {
        // A shared document closed under the view leaves it on its own, empty one.
        connect(document, &QObject::destroyed, this, [this] { setDocument(m_ownDocument.get()); });
    }
    // Offsets from the previous text mean nothing in the new one, so the caret and anchor go back
    // to the start.
    m_caret = m_anchor = 0;
    remeasure();
    emit selectionChanged();
}

void ByteTextView::setCodec(DisplayCodec codec) {
    if (codec == m_codec) return;
    m_codec = codec;
    // Every line's width depends on the codec, so all lines are measured again.
    remeasure();
    // Cells change width with the encoding; the user keeps their place. A
    // view not shown yet has no viewport size to scroll within.
    if (isVisible()) ensureCaretVisible();
}

// Measures every line from the top with one ShiftState carried from line to line, since with
// ISO-2022-JP the set in force at a line's start depends on escapes in earlier lines. One scratch
// vector is reused for all lines. The line starts are copied at the same moment so widths and
// starts stay index-aligned.
void ByteTextView::remeasure() {
    d->layouts.clear();
    const ByteDocument& doc = *m_document;
    const Offset lines = doc.lineCount();
    d->widths.assign(static_cast<size_t>(lines), 0);
    ShiftState state = ShiftState::Ascii;
    std::vector<Cell> scratch;
    for (Offset l = 0; l < lines; ++l)
        d->widths[static_cast<size_t>(l)] =
            static_cast<float>(MeasureLine(doc, m_codec, *d->metrics, l, &state, scratch));
    d->lineStarts = doc.lineStarts();
    // maxWidth sets the horizontal scroll range in updateScrollBars.
    d->maxWidth = d->widths.empty() ? 0 : *std::max_element(d->widths.begin(), d->widths.end());
    updateScrollBars();
    viewport()->update();
}

// Connected to ByteDocument::changed, so it runs in every view on the document, the editing one
// included, before that one places its own caret.
void ByteTextView::onDocumentChanged(Offset pos, Offset removed, Offset added) {
    // Other views' selections follow the text; the editing view sets its own after.
    auto follow = [&](Offset o) {
        // Offsets after the replaced range move by added - removed; offsets inside it collapse to
        // pos. With pos 10, removed 4, added 1: 20 becomes 17, 14 becomes 11, 12 becomes 10 and 5
        // stays 5.
        if (o >= pos + removed) return o + added - removed;
        return std::min(o, pos);
    };
    const Offset caret = follow(m_caret);
    const Offset anchor = follow(m_anchor);
    const bool selMoved = caret != m_caret || anchor != m_anchor;
    m_caret = caret;
    m_anchor = anchor;

    const ByteDocument& doc = *m_document;
    // True for setBytes and for any change that leaves only the new bytes, such as the first
    // typing into an empty document.
    const bool whole = pos == 0 && added == doc.length();
    if (m_codec == DisplayCodec::Iso2022Jp || whole || d->widths.size() != d->lineStarts.size()) {
        // An escape sequence changes every line after it: measure all.
        d->layouts.clear();
        remeasure();
    } else {
        // Only the lines the change touched are measured again; the ones after
        // it keep their widths, as their bytes did not change.
        const auto& oldStarts = d->lineStarts;
        auto lineIn = [](const std::vector<Offset>& s, Offset o) {
            return static_cast<Offset>(std::upper_bound(s.begin(), s.end(), o) - s.begin()) - 1;
        };
        // The line before the change is measured again too: inserting LF right after a lone CR
        // that ends the previous line turns the pair into one CR LF break and changes where that
        // line ends.
        const Offset first = std::max<Offset>(0, lineIn(oldStarts, pos) - 1);
        // oldLast is the last old line the removed bytes touched and newLast the last new line the
        // added bytes reach; widths before first and after oldLast are spliced around fresh widths
        // for first..newLast.
        const Offset oldLast = lineIn(oldStarts, pos + removed);
        const auto& newStarts = doc.lineStarts();
        const Offset newLast = lineIn(newStarts, pos + added);
        std::vector<float> widths;
        widths.reserve(newStarts.size());
        widths.insert(widths.end(), d->widths.begin(), d->widths.begin() + first);
        // This branch never runs for Iso2022Jp, the codec whose lines depend on escapes before
        // them, so each run starts from ASCII.
        ShiftState state = ShiftState::Ascii;
        std::vector<Cell> scratch;
        for (Offset l = first; l <= newLast; ++l)
            widths.push_back(
                static_cast<float>(MeasureLine(doc, m_codec, *d->metrics, l, &state, scratch)));
        widths.insert(widths.end(), d->widths.begin() + oldLast + 1, d->widths.end());
        // When the spliced count disagrees with the new line count the bookkeeping is off, and the
        // else branch measures everything.
        if (widths.size() == newStarts.size()) {
            // Laid-out lines after the change keep their cells and glyphs,
            // moved to their new line numbers and offsets.
            const Offset lineShift = newLast - oldLast;
            const Offset byteShift = added - removed;
            std::unordered_map<Offset, LineLayout> kept;
            for (auto& [line, layout] : d->layouts) {
                if (line < first) {
                    kept.emplace(line, std::move(layout));
                } else if (line > oldLast) {
                    layout.line += lineShift;
                    layout.start += byteShift;
                    layout.contentEnd += byteShift;
                    layout.end += byteShift;
                    for (Cell& c : layout.cells) c.start += byteShift;
                    // -1 marks an unused restart slot and must stay -1.
                    for (Offset& r : layout.restarts)
                        if (r >= 0) r += byteShift;
                    kept.emplace(line + lineShift, std::move(layout));
                }
            }
            d->layouts = std::move(kept);
            d->widths = std::move(widths);
            d->lineStarts = newStarts;
            // The document always has a start at offset 0, so widths has at least one entry here.
            d->maxWidth = *std::max_element(d->widths.begin(), d->widths.end());
            updateScrollBars();
            viewport()->update();
        } else {
            d->layouts.clear();
            remeasure();
        }
    }
    emit textChanged();
    if (selMoved) emit selectionChanged();
}

// ---- layout and geometry ------------------------------------------------

namespace {
// Whole lines that fit below the top margin, never fewer than 1, so page steps and scroll ranges
// never use 0. Height 203 with lines of 20 gives 10.
int VisibleLines(const QWidget* viewport, qreal lineHeight) {
    return std::max(1, static_cast<int>((viewport->height() - kTopMargin) / lineHeight));
}
}  // namespace

// The selection's ends that fall strictly inside the line's content become decode restarts, an
// empty selection giving just one. A cached layout is reused only if it was built with the same
// restarts, so moving the selection into or out of a line lays that line out again. The returned
// reference lives until the cache is cleared, which a later call can do once more than 4096 lines
// are held.
const LineLayout& ByteTextView::layoutFor(Offset line) const {
    const ByteDocument& doc = *m_document;
    const Offset start = doc.lineStart(line);
    const Offset contentEnd = doc.lineContentEnd(line);
    // Decoding restarts at the selection's ends that fall inside the line.
    std::array<Offset, 2> restarts{-1, -1};
    size_t nr = 0;
    const Selection sel = selection();
    for (Offset o : {sel.start, sel.end})
        if (o > start && o < contentEnd && (nr == 0 || restarts[0] != o)) restarts[nr++] = o;
    auto it = d->layouts.find(line);
    if (it != d->layouts.end() && it->second.restarts == restarts) return it->second;
    if (d->layouts.size() > 4096) d->layouts.clear();
    LineLayout& layout = d->layouts[line];
    // Lines are laid out one at a time here, so the shift state at the line's start is found from
    // the bytes before it rather than carried as remeasure does.
    const ShiftState state = ShiftStateAt(m_codec, doc.bytes(), start);
    LayoutLine(doc, m_codec, *d->metrics, line, std::span<const Offset>(restarts.data(), nr), state,
               layout);
    layout.restarts = restarts;
    return layout;
}

void ByteTextView::updateScrollBars() {
    const qreal lh = d->metrics->lineHeight();
    const int visible = VisibleLines(viewport(), lh);
    const Offset lines = m_document->lineCount();
    QScrollBar* v = verticalScrollBar();
    v->setRange(static_cast<int>(-m_leadLines),
                static_cast<int>(std::max<Offset>(0, lines - visible)));
    v->setPageStep(visible);
    v->setSingleStep(1);
    QScrollBar* h = horizontalScrollBar();
    const int contentWidth =
        static_cast<int>(std::ceil(d->maxWidth + 2 * kLeftMargin + d->metrics->averageWidth()));
    h->setRange(0, std::max(0, contentWidth - viewport()->width()));
    h->setPageStep(viewport()->width());
    h->setSingleStep(static_cast<int>(std::ceil(d->metrics->averageWidth() * 2)));
}

// The scroll value is the number of the line at the top; it is negative while lead lines are
// shown.
Offset ByteTextView::firstVisibleLine() const { return verticalScrollBar()->value(); }

// Viewport coordinates, 2 pixels wide: painting trims it to 1, and the blink repaint widens it by
// 1 on each side.
QRect ByteTextView::caretRect() const {
    const Offset line = m_document->lineOf(m_caret);
    const qreal lh = d->metrics->lineHeight();
    const qreal x = kLeftMargin - horizontalScrollBar()->value() + layoutFor(line).xOf(m_caret);
    const qreal y = kTopMargin + (line - firstVisibleLine()) * lh;
    return QRect(static_cast<int>(std::floor(x)), static_cast<int>(y), 2, static_cast<int>(lh));
}

Offset ByteTextView::offsetAt(QPoint point) const {
    const qreal lh = d->metrics->lineHeight();
    // Points above the first line or below the last fall on those lines.
    const Offset line = std::clamp<Offset>(
        firstVisibleLine() + static_cast<Offset>(std::floor((point.y() - kTopMargin) / lh)), 0,
        m_document->lineCount() - 1);
    return layoutFor(line).offsetAtX(point.x() + horizontalScrollBar()->value() - kLeftMargin);
}

// Vertically it scrolls the least that puts the caret line at the top or bottom. Horizontally a
// caret left of the view is shown a quarter viewport in from the left edge, not below 0, and one
// past the right edge gets a quarter viewport of room after it: with width 400, x 1000 and value
// 500 the value becomes 702.
void ByteTextView::ensureCaretVisible() {
    // Before it is shown the viewport may not have its width yet: the caret
    // is brought into sight again once it is shown, from the line's start.
    m_bCaretSightPending = !isVisible();
    const Offset line = m_document->lineOf(m_caret);
    const int visible = VisibleLines(viewport(), d->metrics->lineHeight());
    QScrollBar* v = verticalScrollBar();
    if (line < v->value())
        v->setValue(static_cast<int>(line));
    else if (line >= v->value() + visible)
        v->setValue(static_cast<int>(line - visible + 1));
    QScrollBar* h = horizontalScrollBar();
    const qreal x = layoutFor(line).xOf(m_caret) + kLeftMargin;
    const int w = viewport()->width();
    if (x < h->value()) {
        h->setValue(static_cast<int>(std::max<qreal>(0, x - w / 4.0)));
    } else if (x + 2 > h->value() + w) {
        // The hint of width may lag behind a restarted line: let it grow.
        const int want = static_cast<int>(std::ceil(x + 2 - w + w / 4.0));
        if (want > h->maximum()) h->setMaximum(want);
        h->setValue(want);
    }
}

void ByteTextView::keepCaretLineBelow(int y) {
    const qreal lh = d->metrics->lineHeight();
    const Offset rows = static_cast<Offset>(std::ceil((y - kTopMargin) / lh));
    const Offset line = m_document->lineOf(m_caret);
    QScrollBar* v = verticalScrollBar();
    if (rows <= 0 || line - v->value() >= rows) return;
    const Offset first = line - rows;
    if (first < -m_leadLines) {
        m_leadLines = -first;
        updateScrollBars();
    }
    v->setValue(static_cast<int>(first));
}

// ---- selection ----------------------------------------------------------

Selection ByteTextView::selection() const {
    return {std::min(m_caret, m_anchor), std::max(m_caret, m_anchor)};
}

// Clamped to the text with end never before start; the anchor always becomes start and the caret
// end, so a selection set here runs forwards. Any explicit selection forgets the vertical-move
// column.
void ByteTextView::setSelection(Offset start, Offset end, bool noScroll) {
    const Offset n = m_document->length();
    start = std::clamp<Offset>(start, 0, n);
    end = std::clamp<Offset>(end, start, n);
    d->desiredX = -1;
    const bool moved = start != m_anchor || end != m_caret;
    m_anchor = start;
    m_caret = end;
    if (!noScroll) ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (moved) emit selectionChanged();
}

void ByteTextView::moveCaret(Offset caret, bool keepAnchor) {
    // Offsets are not clamped here; callers pass offsets taken from the document or a layout.
    const Offset anchor = keepAnchor ? m_anchor : caret;
    const bool moved = caret != m_caret || anchor != m_anchor;
    m_caret = caret;
    m_anchor = anchor;
    ensureCaretVisible();
    restartBlink();
    viewport()->update();
    if (moved) emit selectionChanged();
}

void ByteTextView::selectAll() {
    // noScroll keeps the view where it is instead of jumping to the caret at the end of the text.
    setSelection(0, m_document->length(), true);
    publishSelection();
}

Offset ByteTextView::outsideLineBreak(Offset o) const {
    // A CR LF pair is one line break: the user never works between its bytes.
    const ByteString& t = m_document->bytes();
    // For "a\r\nb", offset 2 becomes 1; every other offset is returned unchanged.
    if (o > 0 && o < static_cast<Offset>(t.size()) && t[static_cast<size_t>(o - 1)] == '\r' &&
        t[static_cast<size_t>(o)] == '\n')
        return o - 1;
    return o;
}

// At or past the line's content end the caret steps over the whole line break to the next line's
// start, or to the text's end on the last line. Inside the line a caret on a cell's start skips
// that cell whole, so a multi-byte character is one step; otherwise it goes to the start of the
// cell indexAt returns.
Offset ByteTextView::nextCell(Offset o) const {
    const ByteDocument& doc = *m_document;
    const Offset line = doc.lineOf(o);
    if (o >= doc.lineContentEnd(line))
        return line + 1 < doc.lineCount() ? doc.lineStart(line + 1) : doc.length();
    const LineLayout& l = layoutFor(line);
    const size_t i = l.indexAt(o);
    if (i < l.cells.size() && l.cells[i].start == o) return o + l.cells[i].length;
    return i < l.cells.size() ? l.cells[i].start : l.contentEnd;
}

// From a line's start it goes to the previous line's content end, over the whole break; from
// between the break's bytes it goes to the content end; otherwise to the start of the cell before.
Offset ByteTextView::previousCell(Offset o) const {
    const ByteDocument& doc = *m_document;
    const Offset line = doc.lineOf(o);
    const Offset start = doc.lineStart(line);
    if (o <= start) return line > 0 ? doc.lineContentEnd(line - 1) : 0;
    const Offset contentEnd = doc.lineContentEnd(line);
    if (o > contentEnd) return contentEnd;
    const LineLayout& l = layoutFor(line);
    const size_t i = l.indexAt(o);
    return i > 0 ? l.cells[i - 1].start : start;
}

// Skips the rest of the word the caret is in, then any spaces, landing on the next word's start:
// in "ab  cd" 0 goes to 4 and 2 also to 4. At a line end it moves like nextCell.
Offset ByteTextView::nextWord(Offset o) const {
    const ByteDocument& doc = *m_document;
    const Offset line = doc.lineOf(o);
    if (o >= doc.lineContentEnd(line)) return nextCell(o);
    const LineLayout& l = layoutFor(line);
    size_t i = l.indexAt(o);
    const int cls = i < l.cells.size() ? WordClass(l.cells[i]) : 0;
    if (cls != 0)
        while (i < l.cells.size() && WordClass(l.cells[i]) == cls) ++i;
    while (i < l.cells.size() && WordClass(l.cells[i]) == 0) ++i;
    return i < l.cells.size() ? l.cells[i].start : l.contentEnd;
}

// Skips spaces backwards, then the run of one class before them: in "ab  cd" 6 goes to 4 and 4
// goes to 0. At a line start or inside a line break it moves like previousCell.
Offset ByteTextView::previousWord(Offset o) const {
    const ByteDocument& doc = *m_document;
    const Offset line = doc.lineOf(o);
    if (o <= doc.lineStart(line) || o > doc.lineContentEnd(line)) return previousCell(o);
    const LineLayout& l = layoutFor(line);
    size_t i = l.indexAt(o);
    while (i > 0 && WordClass(l.cells[i - 1]) == 0) --i;
    if (i > 0) {
        const int cls = WordClass(l.cells[i - 1]);
        while (i > 0 && WordClass(l.cells[i - 1]) == cls) --i;
    }
    return i < l.cells.size() ? l.cells[i].start : l.contentEnd;
}

// Takes the cell holding o, or the one before when indexAt lands on a later cell, and widens over
// neighbours of the same class; a run of spaces is a word too. An empty line gives an empty
// selection at o.
Selection ByteTextView::wordAt(Offset o) const {
    const ByteDocument& doc = *m_document;
    const LineLayout& l = layoutFor(doc.lineOf(o));
    if (l.cells.empty()) return {o, o};
    size_t i = std::min(l.indexAt(o), l.cells.size() - 1);
    if (l.cells[i].start > o && i > 0) --i;
    const int cls = WordClass(l.cells[i]);
    size_t a = i;
    size_t b = i + 1;
    while (a > 0 && WordClass(l.cells[a - 1]) == cls) --a;
    while (b < l.cells.size() && WordClass(l.cells[b]) == cls) ++b;
    return {l.cells[a].start, b < l.cells.size() ? l.cells[b].start : l.contentEnd};
}

// desiredX keeps the column over short lines: moving down from x 80 through a line of width 20 and
// on to a long line lands near x 80 again. Up from the first line goes to 0, down from the last
// line to the text's end.
Offset ByteTextView::verticalMove(Offset o, Offset lines) {
    const ByteDocument& doc = *m_document;
    const Offset line = doc.lineOf(o);
    if (d->desiredX < 0) d->desiredX = layoutFor(line).xOf(o);
    const Offset target = std::clamp<Offset>(line + lines, 0, doc.lineCount() - 1);
    if (target == line) return lines < 0 ? 0 : (line + 1 == doc.lineCount() ? doc.length() : o);
    return layoutFor(target).offsetAtX(d->desiredX);
}

// ---- editing ------------------------------------------------------------

void ByteTextView::refuse(const QString& message) {
    // Every refused input beeps and passes its message out through inputRefused.
    QApplication::beep();
    emit inputRefused(message);
}

// Read-only is checked first, then length, and only then is an empty no-op accepted. The
// document's changed signal has already moved this view's caret by the time setSelection places it
// after the new bytes: replacing [3, 7) by "xy" leaves the caret at 5. kind carries a
// ByteDocument::EditKind.
bool ByteTextView::userReplace(Offset start, Offset end, const ByteString& bytes, int kind) {
    if (m_readOnly) {
        refuse(TextViewMessages::ReadOnly());
        return false;
    }
    ByteDocument& doc = *m_document;
    const Offset added = static_cast<Offset>(bytes.size());
    if (!doc.fits(end - start, added)) {
        refuse(TextViewMessages::TooLong(doc.maxLength()));
        return false;
    }
    // An empty no-op writes nothing, so the undo step and any typing run are left as they are.
    if (start == end && bytes.empty()) return true;
    doc.replace(start, end - start, bytes, static_cast<ByteDocument::EditKind>(kind));
    d->desiredX = -1;
    setSelection(start + added, start + added);
    emit edited();
    return true;
}

Selection ByteTextView::insertionRange() const {
    // A caret that SetSel left between CR and LF inserts before the pair; a
    // selection is replaced exactly as it stands.
    const Selection sel = selection();
    // A selection, even one ending between CR and LF, is replaced as it stands.
    if (sel.start != sel.end) return sel;
    const Offset at = outsideLineBreak(sel.start);
    return {at, at};
}

bool ByteTextView::insertBytes(const ByteString& bytes) {
    const Selection sel = insertionRange();
    return userReplace(sel.start, sel.end, bytes, static_cast<int>(ByteDocument::EditKind::User));
}

// Line ends are unified in two steps: CR LF and lone CR become LF, then each LF becomes the
// document's line end. In a CR LF document "a\r\nb\rc" becomes "a\r\nb\r\nc"; replacing CR LF
// first keeps the pair from turning into two breaks.
std::optional<ByteString> ByteTextView::encodeForInsert(QString text, QString* message) const {
    // Text from outside brings its own line ends; the document keeps its own.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text.replace(QLatin1Char('\n'), QString::fromLatin1(m_document->lineEnd()));
    }
    QString bad;
    // No bytes means some character has no form in the codec; bad receives it for the message.
    std::optional<ByteString> bytes = EncodeText(m_codec, text, &bad);
    if (!bytes && message)
        *message = TextViewMessages::CannotEncode(bad, DisplayCodecName(m_codec));
    if (bytes && !bytes->empty() && m_codec == DisplayCodec::Iso2022Jp) {
        // Encoded text starts and ends in ASCII. Inside a run of kanji that
        // would read as pairs and turn the rest of the run into ASCII: switch
        // to ASCII first and back to the run's set after.
        const ShiftState state = ShiftStateAt(m_codec, m_document->bytes(), insertionRange().start);
        if (state != ShiftState::Ascii) {
            // The ASCII switch is added only when the encoded text does not already start with an
            // escape, and the designation of the set found at the insertion point is appended
            // after it.
            if ((*bytes)[0] != '\x1B') bytes->insert(0, "\x1B(B");
            *bytes += ShiftDesignation(state);
        }
    }
    return bytes;
}

bool ByteTextView::insertText(const QString& text) { return insertTextAs(text, false); }

bool ByteTextView::insertTextAs(const QString& text, bool typing) {
    QString message;
    std::optional<ByteString> bytes = encodeForInsert(text, &message);
    if (!bytes) {
        refuse(message);
        return false;
    }
    const Selection sel = insertionRange();
    // Only an insertion at a bare caret merges with earlier typing; typing over a selection is its
    // own undo step.
    const auto kind = typing && sel.start == sel.end ? ByteDocument::EditKind::Typing
                                                     : ByteDocument::EditKind::User;
    return userReplace(sel.start, sel.end, *bytes, static_cast<int>(kind));
}

// The text form serves other programs, and the raw bytes under kByteMimeType let a paste into a
// view restore exactly the bytes copied, even ones the codec cannot show. The clipboard takes
// ownership of the returned object.
QMimeData* ByteTextView::createMimeData(const ByteString& bytes) const {
    auto* mime = new QMimeData;
    mime->setText(DecodeText(m_codec, bytes));
    mime->setData(QString::fromLatin1(kByteMimeType),
                  QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return mime;
}

std::optional<ByteString> ByteTextView::bytesFromMimeData(const QMimeData* mime,
                                                          QString* message) const {
    if (!mime) return std::nullopt;
    const QString raw = QString::fromLatin1(kByteMimeType);
    // Raw bytes win over text and go in unchanged, with no encoding and no line-end conversion.
    if (mime->hasFormat(raw)) {
        const QByteArray data = mime->data(raw);
        return ByteString(data.constData(), static_cast<size_t>(data.size()));
    }
    if (mime->hasText()) return encodeForInsert(mime->text(), message);
    return std::nullopt;
}

// An empty selection leaves the clipboard as it was.
void ByteTextView::copy() const {
    const Selection sel = selection();
    if (sel.start == sel.end) return;
    const ByteString bytes = m_document->bytes().substr(static_cast<size_t>(sel.start),
                                                        static_cast<size_t>(sel.end - sel.start));
    QApplication::clipboard()->setMimeData(createMimeData(bytes));
}

void ByteTextView::publishSelection() const {
    QClipboard* clipboard = QApplication::clipboard();
    const Selection sel = selection();
    // Only on platforms with a selection clipboard, and only for a non-empty selection.
    if (sel.start == sel.end || !clipboard->supportsSelection()) return;
    const ByteString bytes = m_document->bytes().substr(static_cast<size_t>(sel.start),
                                                        static_cast<size_t>(sel.end - sel.start));
    clipboard->setMimeData(createMimeData(bytes), QClipboard::Selection);
}

void ByteTextView::cut() {
    const Selection sel = selection();
    if (sel.start == sel.end) return;
    // Read-only is checked before copy, so a refused cut puts nothing on the clipboard.
    if (m_readOnly) return refuse(TextViewMessages::ReadOnly());
    copy();
    userReplace(sel.start, sel.end, {}, static_cast<int>(ByteDocument::EditKind::User));
}

bool ByteTextView::canPaste() const {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && (mime->hasFormat(QString::fromLatin1(kByteMimeType)) || mime->hasText());
}

void ByteTextView::paste() { pasteFrom(QClipboard::Clipboard); }

// clipboardMode is a QClipboard::Mode value. No usable format gives no message and no refusal;
// only text that cannot be encoded is refused aloud.
void ByteTextView::pasteFrom(int clipboardMode) {
    QString message;
    std::optional<ByteString> bytes = bytesFromMimeData(
        QApplication::clipboard()->mimeData(static_cast<QClipboard::Mode>(clipboardMode)),
        &message);
    if (!bytes) {
        if (!message.isEmpty()) refuse(message);
        return;
    }
    insertBytes(*bytes);
}

bool ByteTextView::canUndo() const { return m_document->canUndo(); }

void ByteTextView::undo() {
    if (m_readOnly) return refuse(TextViewMessages::ReadOnly());
    Offset pos = 0;
    Offset added = 0;
    // The document keeps one step that flips between undo and redo, and the restored bytes are
    // selected after.
    if (!m_document->undo(&pos, &added)) return refuse(TextViewMessages::NothingToUndo());
    setSelection(pos, pos + added);
    emit edited();
}

bool ByteTextView::find(const ByteString& needle, FindFlags flags) {
    const Selection sel = selection();
    const bool back = flags.testFlag(FindFlag::Backward);
    // Forward searches start at the selection's end and backward ones at its start, so searching
    // again passes over the match just selected. A negative result leaves the selection as it was.
    const Offset at = FindBytes(m_document->bytes(), needle, back ? sel.start : sel.end, flags);
    if (at < 0) return false;
    setSelection(at, at + static_cast<Offset>(needle.size()));
    return true;
}

void ByteTextView::setScrollBarsShown(bool horizontal, bool vertical) {
    m_hBarShown = horizontal;
    m_vBarShown = vertical;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// ---- painting -----------------------------------------------------------

CellColors ByteTextView::colors() const {
    // The Inactive group dims the selection while the view has no focus.
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QPalette& pal = palette();
    CellColors c;
    c.text = pal.color(group, QPalette::Text);
    c.highlight = pal.color(group, QPalette::Highlight);
    c.highlightedText = pal.color(group, QPalette::HighlightedText);
    // The extra colours follow whether the base colour is darker than the middle of the lightness
    // range.
    const bool dark = pal.color(QPalette::Base).lightness() < 128;
    c.control = dark ? QColor(0x7f, 0xb4, 0xff) : QColor(0x1a, 0x4f, 0xa0);
    c.invalid = dark ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x1c, 0x1c);
    c.boxFrame = dark ? QColor(0x80, 0x80, 0x80) : QColor(0x9a, 0x9a, 0x9a);
    c.mark = dark ? QColor(0x6b, 0x5a, 0x10) : QColor(0xff, 0xe8, 0x80);
    return c;
}

void ByteTextView::setMarkedRanges(std::vector<std::pair<Offset, Offset>> ranges) {
    // Pairs sort by start, then end, as drawMarks needs.
    std::sort(ranges.begin(), ranges.end());
    d->marks = std::move(ranges);
    viewport()->update();
}

// Marks cover whole cells: a mark on the ESC of an escape sequence shows on
// the box that stands for it.
void ByteTextView::drawMarks(QPainter& p, const LineLayout& layout, QPointF origin,
                             const QColor& color) const {
    // The cell starting at o, otherwise the cell before it, which holds o; so a mark begins and
    // ends on whole cells.
    auto cellAt = [&layout](Offset o) {
        const size_t i = layout.indexAt(o);
        return i < layout.cells.size() && layout.cells[i].start == o ? i : i - 1;
    };
    const qreal lh = d->metrics->lineHeight();
    for (const auto& [from, to] : d->marks) {
        // Marks are sorted by start, so none after this one can reach the line; empty or reversed
        // ranges are passed over.
        if (from >= layout.end) break;
        if (to <= layout.start || to <= from) continue;
        const Offset first = std::max(from, layout.start);
        // A mark starting on the line break begins at the end of the line's content.
        const qreal x0 = first >= layout.contentEnd ? layout.width() : layout.x[cellAt(first)];
        // A mark over the line break shows as a sliver past the line's end.
        const qreal x1 = to > layout.contentEnd ? layout.width() + d->metrics->averageWidth() / 2
                                                : layout.x[cellAt(to - 1) + 1];
        p.fillRect(QRectF(origin.x() + x0, origin.y(), x1 - x0, lh), color);
    }
}

// Only lines crossing the clip rectangle are laid out and drawn, with the clip passed to DrawLine
// in line coordinates. The line holding the caret is split around the composition while one is
// open, and the blinking caret is drawn only when there is none.
void ByteTextView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    const QRect clip = event->rect();
    p.fillRect(clip, palette().brush(QPalette::Base));
    CellMetrics& m = *d->metrics;
    const qreal lh = m.lineHeight();
    const Offset first = firstVisibleLine();
    const Offset lines = m_document->lineCount();
    const int hoff = horizontalScrollBar()->value();
    const Selection sel = selection();
    const CellColors c = colors();
    const ByteString& bytes = m_document->bytes();
    const Offset from = first + static_cast<Offset>(std::floor((clip.top() - kTopMargin) / lh));
    const Offset to = std::min(
        lines, first + static_cast<Offset>(std::ceil((clip.bottom() + 1 - kTopMargin) / lh)));
    const qreal left = clip.left() + hoff - kLeftMargin;  // the clip in line coordinates
    const qreal right = clip.right() + 1 + hoff - kLeftMargin;
    // -1 matches no line, so with no composition every line takes the plain path.
    const Offset caretLine = d->preedit.isEmpty() ? -1 : m_document->lineOf(m_caret);
    for (Offset l = std::max({Offset(0), first, from}); l < to; ++l) {
        const LineLayout& layout = layoutFor(l);
        const QPointF origin(kLeftMargin - hoff, kTopMargin + (l - first) * lh);
        drawMarks(p, layout, origin, c.mark);
        if (l != caretLine) {
            DrawLine(p, layout, bytes, m, origin, left, right, sel.start, sel.end, c, &d->boxes);
            continue;
        }
        // Composition stands in the line at the caret, pushing the rest of
        // the line right, until it is committed.
        const qreal at = layout.xOf(m_caret);
        QFont f = m.font();
        f.setUnderline(true);
        const QFontMetricsF fm(f);
        const qreal width = fm.horizontalAdvance(d->preedit);
        DrawLine(p, layout, bytes, m, origin, left, std::min(right, at), sel.start, sel.end, c,
                 &d->boxes);
        // The part after the caret is drawn shifted right by the composition's width, with its
        // clip shifted left by as much, and never from before the caret, so the first part is not
        // drawn twice.
        DrawLine(p, layout, bytes, m, origin + QPointF(width, 0), std::max(left - width, at),
                 right - width, sel.start, sel.end, c, &d->boxes);
        p.setFont(f);
        p.setPen(c.text);
        p.drawText(QPointF(origin.x() + at, origin.y() + m.ascent()), d->preedit);
        // The composition's own cursor is a 1-pixel bar preeditCursor characters into the
        // composition.
        const qreal cx = origin.x() + at + fm.horizontalAdvance(d->preedit.left(d->preeditCursor));
        p.fillRect(QRectF(cx, origin.y(), 1, lh), c.text);
    }
    if (d->preedit.isEmpty() && hasFocus() && d->caretShown)
        p.fillRect(caretRect().adjusted(0, 0, -1, 0), c.text);
}

// Any caret move shows the caret at once and starts the cycle again; each tick toggles it, hence
// half the flash time. Without focus or with a flash time of 0 the timer stops.
void ByteTextView::restartBlink() {
    d->caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        d->blink.start(flash / 2, this);
    else
        d->blink.stop();
}

void ByteTextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == d->blink.timerId()) {
        d->caretShown = !d->caretShown;
        // Only the caret's area is repainted, widened by a pixel on each side.
        viewport()->update(caretRect().adjusted(-1, 0, 1, 0));
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void ByteTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The number of visible lines and the horizontal page depend on the viewport size.
    updateScrollBars();
}

void ByteTextView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Runs only when ensureCaretVisible was called before the view was shown.
    if (!m_bCaretSightPending) return;
    // Scrolled for a narrower viewport, a caret a few words into a line
    // would keep the line's start out of sight.
    horizontalScrollBar()->setValue(0);
    ensureCaretVisible();
}

void ByteTextView::scrollContentsBy(int, int) {
    // The room made before the first line lasts until the user scrolls back.
    if (m_leadLines > 0 && verticalScrollBar()->value() >= 0) {
        m_leadLines = 0;
        updateScrollBars();
    }
    // Painting reads the scroll bar values directly, so the whole viewport is repainted instead of
    // moved; the lead lines are dropped and the range starts at 0 again.
    viewport()->update();
}

void ByteTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // New metrics change every width, so lines are measured again; the box cache is dropped on
        // both font and palette changes.
        d->metrics = std::make_unique<CellMetrics>(font());
        d->boxes.clear();
        remeasure();
    } else if (event->type() == QEvent::PaletteChange) {
        d->boxes.clear();
    }
    QAbstractScrollArea::changeEvent(event);
}

void ByteTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
    viewport()->update();
    // A menu or popup that opens and closes over the view does not take the
    // text away from the user; the tool windows react to real focus moves only.
    if (event->reason() != Qt::PopupFocusReason) emit focusIn();
}

void ByteTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    d->blink.stop();
    viewport()->update();
    if (event->reason() != Qt::PopupFocusReason) emit focusOut();
}

// ---- keyboard -----------------------------------------------------------

namespace {
// Moving and editing keys count unless Alt is held; any other key counts when only Shift or the
// keypad modifier is held and it produces printable text. The result decides both shortcut
// overrides and typing.
bool IsEditingKey(const QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            return !(e->modifiers() & Qt::AltModifier);
        default:
            break;
    }
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return mods == Qt::NoModifier && !e->text().isEmpty() && e->text().at(0).isPrint();
}
}  // namespace

bool ByteTextView::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Tab is a character here, not a move to the next widget.
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event uses Tab for focus changes before keyPressEvent sees it, so plain Tab,
        // keypad allowed, is sent straight to keyPressEvent.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Plain typing and moving belong to the view, not to menu shortcuts.
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEditingKey(key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Standard sequences are matched first so Ctrl+C and the like never reach typing. Keys the view
// does not handle are ignored so the parent can take them.
void ByteTextView::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Copy)) return copy();
    if (e->matches(QKeySequence::Cut)) return cut();
    if (e->matches(QKeySequence::Paste)) return paste();
    if (e->matches(QKeySequence::SelectAll)) return selectAll();
    if (e->matches(QKeySequence::Undo) ||
        (e->key() == Qt::Key_Backspace && e->modifiers() == Qt::AltModifier))
        return undo();

    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const ByteDocument& doc = *m_document;
    const Selection sel = selection();
    // A caret left between CR and LF moves as if it stood before the pair.
    const Offset caret = outsideLineBreak(m_caret);
    const int page = VisibleLines(viewport(), d->metrics->lineHeight());
    // Horizontal moves forget the remembered column; with Shift the anchor stays and the grown
    // selection is published.
    auto go = [&](Offset to, bool vertical = false) {
        if (!vertical) d->desiredX = -1;
        moveCaret(to, shift);
        if (shift) publishSelection();
    };
    switch (e->key()) {
        case Qt::Key_Left:
            // Without Shift or Ctrl, an arrow collapses a selection to its near end instead of
            // moving.
            if (!shift && !ctrl && sel.start != sel.end) return go(sel.start);
            return go(ctrl ? previousWord(caret) : previousCell(caret));
        case Qt::Key_Right:
            if (!shift && !ctrl && sel.start != sel.end) return go(sel.end);
            return go(ctrl ? nextWord(caret) : nextCell(caret));
        case Qt::Key_Up:
            return go(verticalMove(caret, -1), true);
        case Qt::Key_Down:
            return go(verticalMove(caret, 1), true);
        case Qt::Key_PageUp:
            // The view scrolls a page and the caret moves a page, so the caret keeps its row on
            // screen.
            verticalScrollBar()->setValue(verticalScrollBar()->value() - page);
            return go(verticalMove(caret, -page), true);
        case Qt::Key_PageDown:
            verticalScrollBar()->setValue(verticalScrollBar()->value() + page);
            return go(verticalMove(caret, page), true);
        case Qt::Key_Home:
            return go(ctrl ? 0 : doc.lineStart(doc.lineOf(caret)));
        case Qt::Key_End:
            // End stops before the line break, at the line's content end.
            return go(ctrl ? doc.length() : doc.lineContentEnd(doc.lineOf(caret)));
        case Qt::Key_Backspace:
            if (sel.start != sel.end) return void(insertBytes({}));
            // One whole cell goes, so a multi-byte character is erased by a single Backspace.
            if (caret > 0)
                userReplace(previousCell(caret), caret, {},
                            static_cast<int>(ByteDocument::EditKind::User));
            return;
        case Qt::Key_Delete:
            if (sel.start != sel.end) return void(insertBytes({}));
            if (caret < doc.length())
                userReplace(caret, nextCell(caret), {},
                            static_cast<int>(ByteDocument::EditKind::User));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ctrl) break;
            // Enter inserts the document's own line end as typing.
            insertTextAs(QString::fromLatin1(doc.lineEnd()), true);
            return;
        case Qt::Key_Tab:
            if (ctrl) break;
            insertTextAs(QStringLiteral("\t"), true);
            return;
        default:
            break;
    }
    if (IsEditingKey(e)) {
        insertTextAs(e->text(), true);
        return;
    }
    e->ignore();
}

// ---- mouse --------------------------------------------------------------

void ByteTextView::mousePressEvent(QMouseEvent* e) {
    // The caret is moved, collapsing any selection, so the selection clipboard is inserted at the
    // click rather than over the selection.
    if (e->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        moveCaret(outsideLineBreak(offsetAt(e->position().toPoint())), false);
        return pasteFrom(QClipboard::Selection);
    }
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    const Offset at = outsideLineBreak(offsetAt(e->position().toPoint()));
    d->desiredX = -1;
    d->dragging = true;
    d->wordDrag = false;
    // With Shift the press extends the selection from the existing anchor; dragging lets
    // mouseMoveEvent extend it further.
    moveCaret(at, e->modifiers() & Qt::ShiftModifier);
}

void ByteTextView::mouseMoveEvent(QMouseEvent* e) {
    if (!d->dragging || !(e->buttons() & Qt::LeftButton)) return;
    const Offset at = outsideLineBreak(offsetAt(e->position().toPoint()));
    if (!d->wordDrag) return moveCaret(at, true);
    // After a double-click the selection grows by whole words.
    const Selection w = wordAt(at);
    // Dragging before the double-clicked word anchors at its end and puts the caret at the start
    // of the word under the pointer; otherwise the anchor is the word's start and the caret the
    // later of the two word ends, so the double-clicked word always stays selected.
    if (at < d->wordAnchorStart) {
        m_anchor = d->wordAnchorEnd;
        moveCaret(w.start, true);
    } else {
        m_anchor = d->wordAnchorStart;
        moveCaret(std::max(w.end, d->wordAnchorEnd), true);
    }
}

void ByteTextView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(e);
    // Only a press that started a drag publishes its selection when released.
    if (d->dragging) publishSelection();
    d->dragging = false;
}

void ByteTextView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(e);
    // The word under the pointer is selected and a word drag begins from it.
    const Offset at = offsetAt(e->position().toPoint());
    const Selection w = wordAt(at);
    d->wordDrag = true;
    d->dragging = true;
    d->wordAnchorStart = w.start;
    d->wordAnchorEnd = w.end;
    m_anchor = w.start;
    moveCaret(w.end, true);
}

void ByteTextView::contextMenuEvent(QContextMenuEvent* e) {
    namespace M = TextViewMessages;
    QMenu menu(this);
    const bool sel = hasSelection();
    const bool editable = !m_readOnly;
    // Each action's shortcut is only shown in the menu; its enabled state is taken when the menu
    // opens, and the menu lives only while exec runs.
    auto add = [&](const QString& text, QKeySequence::StandardKey keys, bool enabled, auto fn) {
        QAction* a = menu.addAction(text, this, fn);
        a->setShortcut(keys);
        a->setEnabled(enabled);
    };
    add(M::MenuUndo(), QKeySequence::Undo, editable && canUndo(), [this] { undo(); });
    menu.addSeparator();
    add(M::MenuCut(), QKeySequence::Cut, editable && sel, [this] { cut(); });
    add(M::MenuCopy(), QKeySequence::Copy, sel, [this] { copy(); });
    add(M::MenuPaste(), QKeySequence::Paste, editable && canPaste(), [this] { paste(); });
    // Delete removes the selection by inserting no bytes in its place.
    add(M::MenuDelete(), QKeySequence::Delete, editable && sel, [this] { insertBytes({}); });
    menu.addSeparator();
    add(M::MenuSelectAll(), QKeySequence::SelectAll, m_document->length() > 0,
        [this] { selectAll(); });
    menu.exec(e->globalPos());
}

// ---- input method -------------------------------------------------------

void ByteTextView::inputMethodEvent(QInputMethodEvent* e) {
    // The committed text is inserted first as typing; the composition is then replaced, an empty
    // preedit string ending it.
    if (!e->commitString().isEmpty()) insertTextAs(e->commitString(), true);
    d->preedit = e->preeditString();
    // The composition's cursor defaults to its end unless a Cursor attribute says otherwise.
    d->preeditCursor = static_cast<int>(d->preedit.size());
    for (const QInputMethodEvent::Attribute& a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) d->preeditCursor = a.start;
    viewport()->update();
    e->accept();
}

QVariant ByteTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return !m_readOnly;
        case Qt::ImCursorRectangle:
            // caretRect is in viewport coordinates; adding the viewport's position gives widget
            // coordinates.
            return QRect(caretRect().translated(viewport()->pos()));
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            // The input method is given no text around the caret: positions 0 and empty
            // surrounding text.
            return 0;
        case Qt::ImAnchorPosition:
            return 0;
        case Qt::ImSurroundingText:
            return QString();
        case Qt::ImCurrentSelection: {
            const Selection sel = selection();
            // The selected bytes are decoded through the current codec for the input method.
            return DecodeText(m_codec,
                              m_document->bytes().substr(static_cast<size_t>(sel.start),
                                                         static_cast<size_t>(sel.end - sel.start)));
        }
        case Qt::ImHints:
            return int(Qt::ImhMultiLine);
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace skarvel
