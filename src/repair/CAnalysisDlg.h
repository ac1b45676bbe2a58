#pragma once
// The damage report on the document or the selection, in a modal dialog.
// The report is taken when the dialog is made, so it describes the text as it
// was when the command was given.

#include <QDialog>

#include "base/EditBuffer.h"

class QPlainTextEdit;
class QPushButton;

namespace skarvel {

class CAnalysisDlg : public QDialog {
    Q_OBJECT
public:
    CAnalysisDlg(QWidget* parent, const EditBuffer& view);

    const ByteString& Report() const { return m_strReport; }
    QPlainTextEdit* ReportField() const { return m_pReportField; }
    QPushButton* OkButton() const { return m_pOk; }

private:
    const EditBuffer* m_pView;
    ByteString m_strReport;
    QPushButton* m_pOk;
    QPlainTextEdit* m_pReportField;
};

// The report as the field shows it: one line per CR LF line.
QString ReportLines(const ByteString& report);

}  // namespace skarvel
