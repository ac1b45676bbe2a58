#pragma once
// What a view hands to printing: its text laid out into pages for one device
// and font, drawn one page at a time so the progress box can show each page
// and Cancel can stop between pages.

#include <QFont>
#include <QRect>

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

}  // namespace skarvel
