#include "framework/DialogColors.h"

#include <QApplication>
#include <QPalette>

namespace skarvel {

void SetDialogBkColor(const QColor& background, const QColor& text) {
    // A class palette reaches QDialog and everything derived from it (message
    // boxes, file and print dialogs) without a style sheet's cost at start-up.
    QPalette pal = QApplication::palette("QDialog");
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Button, background);
        pal.setColor(group, QPalette::WindowText, text);
        pal.setColor(group, QPalette::ButtonText, text);
        pal.setColor(group, QPalette::Text, text);
    }
    QApplication::setPalette(pal, "QDialog");
}

}  // namespace skarvel
