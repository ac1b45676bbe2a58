#pragma once
// What a view hands to printing: its text laid out into pages for one device
// and font, drawn one page at a time so the progress box can show each page
// and Cancel can stop between pages.

#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "view/EditBuffer.h"

class QPainter;
class QPaintDevice;

namespace skarvel {

class PrintSource {
public:
    virtual ~PrintSource() = default;
    // Lays the text out for pages of pageRect (device coordinates of `device`)
    // in `font`; returns the number of pages, at least 1 (an empty text prints
    // one blank page).
    virtual int Paginate(QPaintDevice* device, const QRect& pageRect, const QFont& font) = 0;
    // Draws page `page` (1-based) of the last layout into pageRect. The painter
    // may belong to another device (the preview draws on screen through a
    // scaling transform), so sizes must be those of the layout device's pixels,
    // never re-resolved for the painter's device.
    virtual void DrawPage(QPainter& painter, const QRect& pageRect, int page) = 0;
};

// Turns the bytes of one line (no line break in it) into the text printed.
using LineDecoder = std::function<QString(const ByteString& line)>;

// Each byte as its Latin-1 character; control bytes other than TAB appear as
// their names in angle brackets ("<ESC>", "<NUL>"), so nothing prints invisibly.
QString DecodeLatin1Line(const ByteString& line);

// Plain lines: breaks at CR LF, LF and a lone CR, expands tabs to every 8th
// column, and continues a line too long for the page on the next printed line.
class TextPrintSource : public PrintSource {
public:
    explicit TextPrintSource(ByteString bytes, LineDecoder decode = DecodeLatin1Line);

    int Paginate(QPaintDevice* device, const QRect& pageRect, const QFont& font) override;
    void DrawPage(QPainter& painter, const QRect& pageRect, int page) override;

    // The printed lines of the last layout, for tests.
    const std::vector<QString>& PrintedLines() const { return m_rows; }

private:
    ByteString m_bytes;
    LineDecoder m_decode;
    QFont m_font;
    QPaintDevice* m_device = nullptr;
    std::vector<QString> m_rows;
    int m_rowsPerPage = 1;
};

}  // namespace skarvel
