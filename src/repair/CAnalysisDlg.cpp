#include "repair/CAnalysisDlg.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/DialogUnits.h"
#include "repair/Analysis.h"

namespace skarvel {

QString ReportLines(const ByteString& report) {
    // The report is plain ASCII; each CR LF ends one line of the field.
    QString text = QString::fromLatin1(report.data(), static_cast<qsizetype>(report.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

CAnalysisDlg::CAnalysisDlg(QWidget* parent, const EditBuffer& view)
    : QDialog(parent), m_pView(&view), m_strReport(BuildAnalysisReport(*m_pView)) {
    setWindowTitle(tr("Analysis"));
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    const DialogUnits du(font());
    setFixedSize(du.Size(187, 199));

    // Template order is the tab order: OK first, then the report.
    m_pOk = new QPushButton(tr("OK"), this);
    m_pOk->setObjectName(QStringLiteral("1"));
    m_pOk->setGeometry(du.Rect(133, 180, 50, 14));
    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);

    m_pReportField = new QPlainTextEdit(this);
    m_pReportField->setObjectName(QStringLiteral("1006"));
    m_pReportField->setGeometry(du.Rect(4, 4, 180, 168));
    m_pReportField->setReadOnly(true);
    m_pReportField->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
    m_pReportField->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pReportField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pReportField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pReportField->setPlainText(ReportLines(m_strReport));
    m_pOk->setFocus();
}

}  // namespace skarvel
