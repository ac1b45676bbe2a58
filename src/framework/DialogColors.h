#pragma once
#include <QColor>

namespace skarvel {
// Background and text colour of every dialog and message box from now on.
void SetDialogBkColor(const QColor& background, const QColor& text);
}  // namespace skarvel
