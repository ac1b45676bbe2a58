#pragma once
// Every message the document view itself shows the user, in one place.

#include <QCoreApplication>
#include <QString>

namespace skarvel::ViewMessages {

inline QString ResultTooLong(qint64 limit) {
    return QCoreApplication::translate(
               "CZubView", "The result would be longer than %1 bytes; nothing was changed.")
        .arg(limit);
}
inline QString FontUnusable(const QString& family) {
    return QCoreApplication::translate("CZubView",
                                       "The font \"%1\" cannot be used; the previous font is kept.")
        .arg(family);
}

}  // namespace skarvel::ViewMessages
