#include "framework/Prompt.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QScreen>
#include <QTreeView>

namespace skarvel {

namespace {
DialogPrompter g_dialogs;
Prompter* g_prompter = nullptr;
QString g_caption;
QPointer<QWidget> g_mainWindow;
// A title bar's icon, its three buttons and the margins around the caption.
constexpr int kTitleBarExtra = 120;
// "*.*" is meant as "every file"; taken literally it would hide every file
// without a dot in its name, such as a saved email_1.
void MatchAllFiles(QFileDialog& dlg) {
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* model = dlg.findChild<QFileSystemModel*>())
        model->setNameFilters({QStringLiteral("*")});
}

}  // namespace

void PrepareFileDialog(QFileDialog& dlg) {
    MatchAllFiles(dlg);
    // The details of each file, every column but the name as wide as its
    // widest entry and the name taking the rest: a size never shows as
    // "70....KiB". The dialog grows with the font, within the screen.
    dlg.setViewMode(QFileDialog::Detail);
    const QFontMetrics fm(dlg.font());
    QSize size(100 * fm.averageCharWidth(), 32 * fm.lineSpacing());
    if (const QScreen* screen = dlg.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dlg.resize(size);
    if (auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

MsgResult DialogPrompter::MessageBox(QWidget* parent, const QString& caption, const QString& text,
                                     MsgButtons buttons, MsgIcon icon) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(icon == MsgIcon::Question      ? QMessageBox::Question
                : icon == MsgIcon::Information ? QMessageBox::Information
                                               : QMessageBox::Warning);
    if (buttons == MsgButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // The title bar does not widen the box, so a short message would cut the
    // caption down: room for it in bold and the title bar's buttons. Added
    // last, as the box lays itself out anew on every change above.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont bold = box.font();
        bold.setBold(true);
        const int width = QFontMetrics(bold).horizontalAdvance(caption) + kTitleBarExtra;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        default:
            return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
    }
}

QString DialogPrompter::GetOpenFileName(QWidget* parent, const QString& title,
                                        const QString& filter) {
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    PrepareFileDialog(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setOption(QFileDialog::ReadOnly, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

QString DialogPrompter::GetSaveFileName(QWidget* parent, const QString& title,
                                        const QString& proposed, const QString& filter) {
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setFileMode(QFileDialog::AnyFile);
    PrepareFileDialog(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    if (!proposed.isEmpty()) dlg.selectFile(proposed);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().first();
}

bool DialogPrompter::ChoosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

Prompter& GetPrompter() { return g_prompter ? *g_prompter : g_dialogs; }
void SetPrompter(Prompter* p) { g_prompter = p; }

void SetMessageCaption(const QString& caption) { g_caption = caption; }
const QString& MessageCaption() { return g_caption; }

MsgResult AfxMessageBox(const QString& text, MsgButtons buttons, MsgIcon icon) {
    return GetPrompter().MessageBox(g_mainWindow, g_caption, text, buttons, icon);
}

void SetMainWindow(QWidget* w) { g_mainWindow = w; }
QWidget* MainWindow() { return g_mainWindow; }

}  // namespace skarvel
