#pragma once
// The editing widget: shows one ByteDocument through a display codec, with a
// caret and selection in byte offsets. Several views may show one document;
// each keeps its own selection, scroll position, font, codec and scroll bars.

#include <QAbstractScrollArea>
#include <QFlags>
#include <QPointer>
#include <memory>

#include "framework/text/ByteDocument.h"
#include "framework/text/DisplayCodec.h"
#include "framework/text/TextSearch.h"

class QPagedPaintDevice;
class QPainter;
class QMimeData;

namespace skarvel {

struct LineLayout;
struct CellColors;

// MIME type under which a copy carries its exact bytes, so a paste inside the
// program puts back the very bytes that were copied.
inline constexpr const char* kByteMimeType = "application/x-skarvel-bytes";

class ByteTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ByteTextView(QWidget* parent = nullptr);
    ~ByteTextView() override;

    // The view shows `document` (not owned). A view without one makes its own.
    void setDocument(ByteDocument* document);
    ByteDocument* document() const { return m_document; }

    DisplayCodec codec() const { return m_codec; }
    void setCodec(DisplayCodec codec);

    // Selection in byte offsets; start == end is a caret. The caret stands at
    // the end the user moved last (anchor is the other end).
    Selection selection() const;
    Offset caret() const { return m_caret; }
    Offset anchor() const { return m_anchor; }
    // Any byte offsets (clamped to the text). start > end puts the caret at
    // start; unless noScroll, the caret is scrolled into view.
    void setSelection(Offset start, Offset end, bool noScroll = false);
    bool hasSelection() const { return m_caret != m_anchor; }

    // QWidget::setFont works as well; tab stops follow the font.
    // Printing takes its own font, see print().

    void setScrollBarsShown(bool horizontal, bool vertical);
    bool horizontalScrollBarShown() const { return m_hBarShown; }
    bool verticalScrollBarShown() const { return m_vBarShown; }

    // Byte ranges [first, second) drawn on a marker background, as a preview
    // shows what a repair changed.
    void setMarkedRanges(std::vector<std::pair<Offset, Offset>> ranges);

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // Editing commands of the Edit menu. Each refuses with inputRefused()
    // instead of changing part of what it was asked.
    void cut();
    void copy() const;
    void paste();
    void selectAll();
    void undo();
    bool canUndo() const;
    bool canPaste() const;

    // Replaces the selection as the user would (undoable); false when refused.
    bool insertBytes(const ByteString& bytes);
    // Encodes text through the codec and inserts it; refused when it cannot be
    // encoded or would pass the document's limit.
    bool insertText(const QString& text);

    // Selects the next (or with FindFlag::Backward the previous) match,
    // starting from the selection; false when there is none.
    bool find(const ByteString& needle, FindFlags flags);

    // What the clipboard gets for the selected bytes: Unicode text through the
    // codec plus the exact bytes under kByteMimeType.
    QMimeData* createMimeData(const ByteString& bytes) const;
    // The bytes a paste of `mime` inserts, or nullopt (with a message) if the
    // text cannot be encoded.
    std::optional<ByteString> bytesFromMimeData(const QMimeData* mime,
                                                QString* message = nullptr) const;

    // Geometry for tests and tools: the rectangle of the caret in viewport
    // coordinates and the offset nearest to a viewport point.
    QRect caretRect() const;
    Offset offsetAt(QPoint viewportPoint) const;
    void ensureCaretVisible();
    // Scrolls so that the caret's line lies below `y` (viewport pixels), as
    // when a window stands over the top of the view; near the start of the
    // text the view makes room before the first line.
    void keepCaretLineBelow(int y);

signals:
    void focusIn();
    void focusOut();
    // Any change of the document's bytes, from whatever source.
    void textChanged();
    // A change the user made in this view (typing, paste, cut, delete, undo):
    // what marks a document modified.
    void edited();
    void selectionChanged();
    // An input, paste or edit was refused whole; `message` says why.
    void inputRefused(const QString& message);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Private;
    void onDocumentChanged(Offset pos, Offset removed, Offset added);
    void moveCaret(Offset caret, bool keepAnchor);
    void updateScrollBars();
    void remeasure();
    void restartBlink();
    const LineLayout& layoutFor(Offset line) const;
    Offset firstVisibleLine() const;
    CellColors colors() const;
    void drawMarks(QPainter& p, const LineLayout& layout, QPointF origin,
                   const QColor& color) const;
    // Caret moves by whole cells of the current layout; a CR LF pair is one.
    Offset outsideLineBreak(Offset offset) const;
    Offset nextCell(Offset offset) const;
    Offset previousCell(Offset offset) const;
    Offset nextWord(Offset offset) const;
    Offset previousWord(Offset offset) const;
    Selection wordAt(Offset offset) const;
    Offset verticalMove(Offset offset, Offset lines);
    Selection insertionRange() const;
    void pasteFrom(int clipboardMode);
    // Offers the selection as the X11 primary selection, for middle-click paste.
    void publishSelection() const;
    bool userReplace(Offset start, Offset end, const ByteString& bytes, int kind);
    bool insertTextAs(const QString& text, bool typing);
    std::optional<ByteString> encodeForInsert(QString text, QString* message) const;
    void refuse(const QString& message);

    QPointer<ByteDocument> m_document;
    std::unique_ptr<ByteDocument> m_ownDocument;
    DisplayCodec m_codec = DisplayCodec::Latin1;
    Offset m_caret = 0;
    Offset m_anchor = 0;
    bool m_hBarShown = true;
    bool m_vBarShown = true;
    bool m_readOnly = false;
    Offset m_leadLines = 0;      // room scrolled open before the first line
    // The caret was to be brought into sight before the view had a size to
    // scroll within: done once it is shown.
    bool m_bCaretSightPending = false;
    std::unique_ptr<Private> d;  // layout cache, fonts, preedit, drag state
};

}  // namespace skarvel
