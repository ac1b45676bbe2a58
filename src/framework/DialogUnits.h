#pragma once
// Dialog layouts are given in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical unit an eighth of its
// height. Every dialog converts through this one helper, so all of them scale
// with the font the user's desktop gives dialogs.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace skarvel {

class DialogUnits {
public:
    // Base units of the dialog font (QApplication's font for dialogs when none given).
    DialogUnits();
    explicit DialogUnits(const QFont& font);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    int X(int du) const;
    int Y(int du) const;
    QPoint Point(int x, int y) const { return {X(x), Y(y)}; }
    QSize Size(int cx, int cy) const { return {X(cx), Y(cy)}; }
    // A rectangle at (x, y) with size (cx, cy), all in dialog units.
    QRect Rect(int x, int y, int cx, int cy) const { return {Point(x, y), Size(cx, cy)}; }

private:
    int m_nBaseX;
    int m_nBaseY;
};

}  // namespace skarvel
