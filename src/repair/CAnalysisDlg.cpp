/*
 * Shows the damage analysis of an edit buffer in a fixed-size modal dialog. The constructor builds
 * the report bytes from the buffer once, so later edits do not change what is shown. ReportLines
 * then turns those bytes into lines in the user's language for a read-only field beside an OK
 * button.
 */
#include "repair/CAnalysisDlg.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/DialogUnits.h"
#include "repair/Analysis.h"

namespace skarvel {

// The report's lines as the translation tools see them; the report itself is
// built, in English, by the repair logic.
[[maybe_unused]] constexpr const char* kReportLines[] = {
    QT_TRANSLATE_NOOP("Analysis", "Analysis report on selection:"),
    QT_TRANSLATE_NOOP("Analysis", "Analysis report on document:"),
    QT_TRANSLATE_NOOP("Analysis", "number of characters: %1"),
    QT_TRANSLATE_NOOP("Analysis", "High bit found."),
    QT_TRANSLATE_NOOP("Analysis", "High bit may have been stripped."),
    QT_TRANSLATE_NOOP("Analysis", "Damaged JIS found."),
    QT_TRANSLATE_NOOP("Analysis", "Can be repaired using Repair - JIS"),
    QT_TRANSLATE_NOOP("Analysis", "Escape character found."),
    QT_TRANSLATE_NOOP("Analysis", "Some characters have been converted to hex."),
    QT_TRANSLATE_NOOP("Analysis", "Can be repaired using Repair - Hex to char"),
};

// Splits on CR LF, so a report ending in "\r\n" gives a final empty line. The blank-looking " "
// separators pass through untranslated because they trim to empty. Every other line is looked up
// whole as a translation key.
QString ReportLines(const ByteString& report) {
    // The report is plain ASCII; each CR LF ends one line of the field, each
    // line shown in the user's language.
    const QString text = QString::fromLatin1(report.data(), static_cast<qsizetype>(report.size()));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    const QString count = QStringLiteral("number of characters: ");
    for (QString& line : lines) {
        // The count line cannot be a key as it stands, because it carries a number. For "number of
        // characters: 42", the text after the label ("42") fills %1 of the translated template.
        if (line.startsWith(count))
            line = QCoreApplication::translate("Analysis", "number of characters: %1")
                       .arg(line.mid(count.size()));
        else if (!line.trimmed().isEmpty())
            line = QCoreApplication::translate("Analysis", line.toLatin1().constData());
    }
    // The report's CR LF lines are joined with '\n' for the plain-text field.
    return lines.join(u'\n');
}

CAnalysisDlg::CAnalysisDlg(QWidget* parent, const EditBuffer& view)
    : QDialog(parent), m_pView(&view), m_strReport(BuildAnalysisReport(*m_pView)) {
    setWindowTitle(tr("Analysis"));
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    const DialogUnits du(font());
    // The size is in dialog units of the current font, so the layout scales with it.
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
    // The field is read-only but still selectable, so the user can copy the report.
    m_pReportField->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
    m_pReportField->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pReportField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pReportField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pReportField->setPlainText(ReportLines(m_strReport));
    m_pOk->setFocus();
}

}  // namespace skarvel
