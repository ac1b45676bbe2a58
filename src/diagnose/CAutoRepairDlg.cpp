/*
 * Builds a modal dialog that runs automatic repair once, on the text passed to the constructor,
 * and keeps only the diagnoses that change it. Each kept diagnosis becomes one list row showing
 * its steps, the lines it affected and its confidence. Choosing a row loads that result into a
 * read-only byte preview, with the changed ranges marked. Chosen maps the current row back into
 * m_diagnoses, which relies on rows being added in the same order. When nothing is kept, Apply is
 * disabled and the preview shows the original text.
 */
#include "diagnose/CAutoRepairDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "diagnose/AutoRepairMessages.h"
#include "framework/text/ByteTextView.h"

namespace skarvel {

namespace {

// One entry per run of steps with the same name: each region of a message
// gets its own step, and "jis-esc" over three regions that touch reads as
// one step over their span.
QString StepsText(const Diagnosis& d) {
    struct Group {
        std::string name;
        std::vector<std::pair<Offset, Offset>> ranges;
    };
    std::vector<Group> groups;
    for (const RepairStep& s : d.steps) {
        // A new group starts only when the name differs from the previous step's. The same name
        // appearing again after another step therefore makes a second group.
        if (groups.empty() || groups.back().name != s.name) groups.push_back({s.name, {}});
        auto& ranges = groups.back().ranges;
        // Ranges merge only when one begins exactly where the last ended. Steps at 0-28, 28-42 and
        // 60-137 give "0-42, 60-137".
        if (!ranges.empty() && ranges.back().second == s.begin)
            ranges.back().second = s.end;
        else
            ranges.push_back({s.begin, s.end});
    }
    QStringList steps;
    for (const Group& g : groups) {
        QStringList ranges;
        for (const auto& [begin, end] : g.ranges) ranges << AutoRepairMessages::Range(begin, end);
        steps << AutoRepairMessages::Step(QString::fromStdString(g.name), ranges.join(u", "));
    }
    return steps.join(AutoRepairMessages::Then());
}

}  // namespace

CAutoRepairDlg::CAutoRepairDlg(QWidget* parent, const ByteString& text) : QDialog(parent) {
    setWindowTitle(AutoRepairMessages::Caption());
    // Adds the system menu and close button and drops the context-help button.
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) &
                   ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    // A message's own quoted-printable or base64 parts are no damage: a
    // chain that would decode them is not offered.
    for (Diagnosis& d : Diagnose(text))
        if (!d.steps.empty() && d.result != text && !UndoesDeclaredEncoding(text, d))
            m_diagnoses.push_back(std::move(d));

    auto* layout = new QVBoxLayout(this);
    auto* found = new QLabel(
        m_diagnoses.empty() ? AutoRepairMessages::NoDamage() : AutoRepairMessages::Found(), this);
    found->setObjectName(QStringLiteral("found"));
    layout->addWidget(found);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("diagnoses"));
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({AutoRepairMessages::StepsHeader(), AutoRepairMessages::LinesHeader(),
                              AutoRepairMessages::ConfidenceHeader()});
    for (const Diagnosis& d : m_diagnoses) {
        // Confidence is clamped to [0, 1] before scaling. For example 0.874 becomes 87.4, rounds
        // to 87 and shows as "87%".
        auto* item = new QTreeWidgetItem(
            m_pList, {StepsText(d), QString::number(d.linesAffected),
                      AutoRepairMessages::Confidence(static_cast<int>(
                          std::lround(std::clamp(d.confidence, 0.0, 1.0) * 100)))});
        item->setTextAlignment(1, Qt::AlignRight);
        item->setTextAlignment(2, Qt::AlignRight);
    }
    m_pList->header()->setStretchLastSection(false);
    // Only the Steps column takes spare width; the two number columns fit their contents.
    m_pList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Caps the list at about six rows plus its header. The preview, added with stretch 1, takes
    // the rest of the height.
    m_pList->setMaximumHeight(m_pList->sizeHintForRow(0) * 6 +
                              m_pList->header()->sizeHint().height());
    m_pList->setVisible(!m_diagnoses.empty());
    layout->addWidget(m_pList);

    m_pPreviewLabel = new QLabel(this);
    layout->addWidget(m_pPreviewLabel);
    m_pPreview = new ByteTextView(this);
    m_pPreview->setObjectName(QStringLiteral("preview"));
    m_pPreview->setReadOnly(true);
    // A repaired text may pass the editor's limit; the preview still shows it
    // whole, and applying it then says why it cannot be taken.
    m_pPreview->document()->setMaxLength(std::numeric_limits<Offset>::max());
    // Uses the parent's font when there is a parent, so the preview looks like the window it came
    // from.
    m_pPreview->setFont(parent ? parent->font() : font());
    layout->addWidget(m_pPreview, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_pApply = buttons->addButton(AutoRepairMessages::Apply(), QDialogButtonBox::AcceptRole);
    m_pApply->setObjectName(QStringLiteral("apply"));
    m_pCancel = buttons->addButton(AutoRepairMessages::Cancel(), QDialogButtonBox::RejectRole);
    m_pCancel->setObjectName(QStringLiteral("cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected before the first row is made current below, so that call already runs ShowChosen
    // and fills the preview.
    connect(m_pList, &QTreeWidget::currentItemChanged, this, &CAutoRepairDlg::ShowChosen);
    if (m_diagnoses.empty()) {
        m_pApply->setEnabled(false);
        m_pCancel->setDefault(true);
        // With no diagnosis the preview shows the text itself, in the codec detection picks.
        m_pPreview->document()->setBytes(text);
        m_pPreview->setCodec(DetectDisplayCodec(text));
        m_pPreviewLabel->setText(
            AutoRepairMessages::Preview(DisplayCodecName(m_pPreview->codec())));
    } else {
        m_pApply->setDefault(true);
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
    }
    resize(680, 460);
}

const Diagnosis* CAutoRepairDlg::Chosen() const {
    // No current item yields a negative row, which the check below turns into null.
    const int row = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    if (row < 0 || static_cast<size_t>(row) >= m_diagnoses.size()) return nullptr;
    return &m_diagnoses[static_cast<size_t>(row)];
}

DisplayCodec CAutoRepairDlg::ChosenCodec() const {
    const Diagnosis* d = Chosen();
    // With nothing chosen the preview's current codec stands, which is the detected one in the
    // no-damage case.
    if (!d) return m_pPreview->codec();
    if (auto codec = DisplayCodecForIcuName(d->encoding.c_str())) return *codec;
    return DetectDisplayCodec(d->result);
}

void CAutoRepairDlg::ShowChosen() {
    const Diagnosis* d = Chosen();
    if (!d) return;
    m_pPreview->document()->setBytes(d->result);
    m_pPreview->setCodec(ChosenCodec());
    m_pPreview->setMarkedRanges(d->changed);
    // The first change in sight, not the top of an unchanged header.
    if (!d->changed.empty()) {
        // An empty selection at the start of the first changed range places the caret there for
        // the scroll below.
        m_pPreview->setSelection(d->changed.front().first, d->changed.front().first);
        m_pPreview->ensureCaretVisible();
    }
    // Set after setCodec, so the label names the codec the preview actually uses.
    m_pPreviewLabel->setText(AutoRepairMessages::Preview(DisplayCodecName(m_pPreview->codec())));
}

}  // namespace skarvel
