#pragma once
// The auto repair dialog: what automatic repair found in the text, best
// explanation first, and a preview of each result in the encoding that shows
// it, with the changed bytes marked. The diagnosis is made when the dialog
// is, on the text as it was when the command was given.

#include <QDialog>
#include <vector>

#include "diagnose/Diagnose.h"
#include "framework/text/DisplayCodec.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace skarvel {

class ByteTextView;

class CAutoRepairDlg : public QDialog {
    Q_OBJECT
public:
    CAutoRepairDlg(QWidget* parent, const ByteString& text);

    // The diagnosis the user chose, or null when none repairs anything.
    const Diagnosis* Chosen() const;
    // How the window shows the chosen result: the engine's encoding when a
    // codec shows it, else what detection makes of the result.
    DisplayCodec ChosenCodec() const;

    QTreeWidget* DiagnosisList() const { return m_pList; }
    ByteTextView* Preview() const { return m_pPreview; }
    QPushButton* ApplyButton() const { return m_pApply; }
    QPushButton* CancelButton() const { return m_pCancel; }

private:
    void ShowChosen();

    std::vector<Diagnosis> m_diagnoses;  // only those that change the text
    QTreeWidget* m_pList;
    QLabel* m_pPreviewLabel;
    ByteTextView* m_pPreview;
    QPushButton* m_pApply;
    QPushButton* m_pCancel;
};

}  // namespace skarvel
