/*
 * Builds the About box by hand at fixed dialog-unit positions: a group box as the frame, the
 * program icon, four wrapped text labels and an OK button that accepts the dialog. All geometry
 * goes through DialogUnits made from the dialog's own font.
 */
#include "app/CAboutDlg.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/Commands.h"
#include "framework/DialogUnits.h"
#include "framework/SvgIcon.h"

namespace skarvel {

namespace {

// Makes a label owned by parent at a fixed rectangle. It is aligned top-left with word wrap, so
// longer texts break inside their rectangle instead of being cut off on one line. The returned
// pointer is not needed by the callers here, because the parent owns the label.
QLabel* Static(QWidget* parent, const QString& text, const QRect& r) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return l;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const DialogUnits du(font());
    setFixedSize(du.Size(219, 106));

    // The group box first, so the texts and the icon are drawn over it.
    auto* group = new QGroupBox(this);
    group->setGeometry(du.Rect(4, 0, 164, 101));

    auto* icon = new QLabel(this);
    const QRect iconRect = du.Rect(12, 20, 18, 20);
    icon->setGeometry(iconRect);
    // Uses the smaller side of the rectangle so the icon is rendered square and fits inside it.
    const int side = std::min(iconRect.width(), iconRect.height());
    icon->setPixmap(SvgIcon(QStringLiteral(":/icons/skarvel.svg")).pixmap(side, side));

    // This is the same Latin-1 caption constant that start-up puts in the main window's title.
    Static(this, QString::fromLatin1(kStartupCaption), du.Rect(40, 12, 119, 8));
    Static(this, tr("E-mail text repair editor"), du.Rect(40, 28, 119, 8));
    Static(this,
           tr("Hex escapes, JIS text that lost its escapes, stripped high bits in "
              "Shift-JIS and EUC-JP, ROT13. Every byte stays as it was read."),
           du.Rect(41, 42, 121, 33));
    Static(this, tr("No warranty of any kind."), du.Rect(40, 81, 120, 12));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setGeometry(du.Rect(172, 4, 40, 14));
    // As the default button, OK answers Enter; with the focus set it also answers Space.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

}  // namespace skarvel
