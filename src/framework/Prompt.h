#pragma once
// Everything the framework asks the user goes through one Prompter: message
// boxes and the two file dialogs. The program installs the real dialogs; tests
// install a scripted prompter that answers at once, so nothing waits on a
// modal loop.

#include <QString>

class QFileDialog;
class QPrinter;
class QWidget;

namespace skarvel {

enum class MsgButtons { Ok, YesNoCancel };
enum class MsgIcon { Exclamation, Question, Information };
enum class MsgResult { Ok, Yes, No, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual MsgResult MessageBox(QWidget* parent, const QString& caption, const QString& text,
                                 MsgButtons buttons, MsgIcon icon) = 0;
    // Empty string: the user cancelled.
    virtual QString GetOpenFileName(QWidget* parent, const QString& title,
                                    const QString& filter) = 0;
    virtual QString GetSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                    const QString& filter) = 0;
    // The print dialog on printer; false when cancelled.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

// Real dialogs.
class DialogPrompter : public Prompter {
public:
    MsgResult MessageBox(QWidget* parent, const QString& caption, const QString& text,
                         MsgButtons buttons, MsgIcon icon) override;
    QString GetOpenFileName(QWidget* parent, const QString& title, const QString& filter) override;
    QString GetSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                            const QString& filter) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
};

// The prompter in force (the real dialogs unless one was installed).
Prompter& GetPrompter();
// Installs p (not owned); nullptr restores the real dialogs.
void SetPrompter(Prompter* p);

// How the open and save dialogs are set up: every file listed, in details,
// sized so no column is cut.
void PrepareFileDialog(QFileDialog& dlg);

// The caption of every message box the program shows.
void SetMessageCaption(const QString& caption);
const QString& MessageCaption();

// A message box captioned with the program's name for messages, parented to
// the main window.
MsgResult AfxMessageBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                        MsgIcon icon = MsgIcon::Exclamation);

// The window message boxes and dialogs are parented to.
void SetMainWindow(QWidget* w);
QWidget* MainWindow();

}  // namespace skarvel
