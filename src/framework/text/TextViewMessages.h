/*
 * Builds each user-visible string of the text view through QCoreApplication::translate under the
 * single "ByteTextView" context, so one translation catalogue covers them all. Placeholders are
 * filled with QString::arg after translation, and the menu labels keep the '&' before their
 * mnemonic letter.
 */
#pragma once
// Every message the text view shows the user, in one place.

#include <QCoreApplication>
#include <QString>

namespace skarvel::TextViewMessages {

// The limit fills %1 as a number once the sentence is translated.
inline QString TooLong(qint64 limit) {
    return QCoreApplication::translate(
               "ByteTextView", "The text would be longer than %1 bytes; nothing was changed.")
        .arg(limit);
}
// The two-argument arg fills %1 and %2 in one pass, so a '%' in the character is not read as a
// placeholder.
inline QString CannotEncode(const QString& character, const QString& codec) {
    return QCoreApplication::translate("ByteTextView",
                                       "\"%1\" cannot be written in %2; nothing was inserted.")
        .arg(character, codec);
}
inline QString ReadOnly() {
    return QCoreApplication::translate("ByteTextView", "This text cannot be changed.");
}
inline QString NothingToUndo() {
    return QCoreApplication::translate("ByteTextView", "There is nothing to undo.");
}

// The view's context menu.
inline QString MenuUndo() { return QCoreApplication::translate("ByteTextView", "&Undo"); }
inline QString MenuCut() { return QCoreApplication::translate("ByteTextView", "Cu&t"); }
inline QString MenuCopy() { return QCoreApplication::translate("ByteTextView", "&Copy"); }
inline QString MenuPaste() { return QCoreApplication::translate("ByteTextView", "&Paste"); }
inline QString MenuDelete() { return QCoreApplication::translate("ByteTextView", "&Delete"); }
inline QString MenuSelectAll() {
    return QCoreApplication::translate("ByteTextView", "Select &All");
}

}  // namespace skarvel::TextViewMessages
