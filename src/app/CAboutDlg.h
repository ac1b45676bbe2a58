#pragma once
#include <QDialog>

namespace skarvel {

// The About box, laid out in dialog units.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace skarvel
