#include "framework/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

namespace skarvel {

namespace {
// Rounded a * b / c, as dialog layouts have always been scaled.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}
}  // namespace

DialogUnits::DialogUnits() : DialogUnits(QApplication::font("QDialog")) {}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics fm(font);
    // The average width over the 52 letters, rounded, is the classic base unit;
    // the widest glyph would make every dialog too wide.
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_nBaseX = std::max(1, (fm.horizontalAdvance(letters) / 26 + 1) / 2);
    m_nBaseY = std::max(1, fm.height());
}

int DialogUnits::X(int du) const { return MulDiv(du, m_nBaseX, 4); }
int DialogUnits::Y(int du) const { return MulDiv(du, m_nBaseY, 8); }

}  // namespace skarvel
