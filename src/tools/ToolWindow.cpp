#include "tools/ToolWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <algorithm>

#include "framework/DialogUnits.h"
#include "tools/CandidateField.h"

namespace skarvel {

namespace {

// Dialog units scaled by the tool's own factor (see ToolScale).
struct ToolUnits {
    DialogUnits du;
    qreal scale = 1;
    int X(int x) const { return qRound(du.X(x) * scale); }
    int Y(int y) const { return qRound(du.Y(y) * scale); }
    QRect Place(const ControlPlace& p) const {
        const int left = X(p.x), top = Y(p.y);
        return QRect(left, top, X(p.x + p.cx) - left, Y(p.y + p.cy) - top);
    }
};

// The largest number of bytes one candidate field may have to show boxed.
constexpr int kMaxBoxedBytes = 3;

// How much larger than its template a tool is drawn: enough for a field to
// show three undecodable bytes as hex boxes whose digits can be read at the
// desktop's font size, and for the title bar to show the caption whole.
qreal ToolScale(const QDialog* dialog, const ToolTemplate& t, const DialogUnits& du) {
    qreal scale = 1;
    if (!t.fields.empty()) {
        const ControlPlace& p = t.fields.front();
        const int fontPx = std::max(QFontInfo(dialog->font()).pixelSize(), 12);
        const int digitPx = std::max(9, fontPx * 3 / 4);
        const QFontMetrics dm(CandidateField::CandidateFont(digitPx));
        // The field's frame and the margin inside it, on each side.
        constexpr int kFrame = 5;
        const int boxWidth = dm.horizontalAdvance(QStringLiteral("D")) + 4;
        const qreal needW = 2 * kFrame + kMaxBoxedBytes * boxWidth;
        const qreal needH = 2 * kFrame + 2 * digitPx + 3;
        scale = std::max({scale, needW / du.X(p.cx), needH / du.Y(p.cy)});
    }
    QFont title = dialog->font();
    title.setBold(true);
    // Room beside the caption for the bar's buttons and margins: some window
    // managers give even a tool window an icon and three buttons.
    const int bar = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, dialog);
    const qreal needCaption =
        QFontMetrics(title).horizontalAdvance(QCoreApplication::translate("Tools", t.caption)) *
            1.15 +
        5 * bar;
    return std::max(scale, needCaption / du.X(t.cx));
}

QPushButton* StepButton(QDialog* dialog, const ToolUnits& tu, const ControlPlace& p,
                        const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), dialog);
    b->setObjectName(QString::number(p.id));
    b->setGeometry(tu.Place(p));
    // Enter clicks no button: a tool gives it its own meaning, or none.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    // The template's buttons are a few pixels high; the style's margins would
    // leave no room for the arrow.
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; margin: 0px; }"));
    QFont f = b->font();
    f.setPixelSize(std::max(7, b->height() - 2));
    f.setBold(true);
    b->setFont(f);
    return b;
}

bool IsEnterKey(const QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
}

}  // namespace

ToolWindow::ToolWindow(QDialog* dialog, const ToolTemplate& t, ToolHost* host)
    : QObject(dialog), m_pDialog(dialog), m_pHost(host), m_codec(t.codec) {
    // A small tool window: caption and close box, no minimize or maximize
    // box (window managers decorate a utility window so), owned by the main
    // window so it stays in front of it.
    dialog->setParent(host->ToolOwner(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setModal(false);
    dialog->setWindowTitle(QCoreApplication::translate("Tools", t.caption));
    const DialogUnits du(dialog->font());
    const ToolUnits tu{du, ToolScale(dialog, t, du)};
    dialog->setFixedSize(tu.X(t.cx), tu.Y(t.cy));

    // Template order is the tab order.
    m_pForward = StepButton(dialog, tu, t.forward, "&>");
    m_pBack = StepButton(dialog, tu, t.back, "&<");
    connect(m_pForward, &QPushButton::clicked, this, [this] {
        if (Live()) m_pFrame->StepForward();
    });
    connect(m_pBack, &QPushButton::clicked, this, [this] {
        if (Live()) m_pFrame->StepBack();
    });
    // As in any dialog, a button's mnemonic works without Alt while the focus
    // is on no text field, which in a tool window is always.
    for (QPushButton* b : {m_pForward, m_pBack}) {
        auto* key = new QShortcut(QKeySequence(b->text().remove(QLatin1Char('&'))), dialog);
        connect(key, &QShortcut::activated, b, &QPushButton::click);
    }
    for (const ControlPlace& p : t.fields) {
        auto* f = new CandidateField(p.id, dialog);
        f->setObjectName(QString::number(p.id));
        f->setGeometry(tu.Place(p));
        const int k = p.id - kFirstCandidateField + 1;
        // A field gains the focus by a click or by Tab: either way it is the choice.
        connect(f, &CandidateField::focusGained, this, [this, k] { OnFieldFocus(k); });
        f->setMouseTracking(true);
        f->installEventFilter(this);
        m_fields.push_back(f);
    }
    m_pSink = new QWidget(dialog);
    m_pSink->setObjectName(QString::number(t.sink.id));
    m_pSink->setGeometry(tu.Place(t.sink));
    m_pSink->setFocusPolicy(Qt::NoFocus);
    m_pSink->setAutoFillBackground(true);
    QPalette pal = m_pSink->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_pSink->setPalette(pal);

    dialog->move(host->ToolOrigin());
    dialog->setMouseTracking(true);
    dialog->installEventFilter(this);
}

bool ToolWindow::eventFilter(QObject* o, QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::WindowDeactivate:
            // The pointer moved or the click ended: the next press is a choice.
            m_bWakeClick = false;
            break;
        default:
            break;
    }
    if (o != m_pDialog) return false;
    switch (e->type()) {
        case QEvent::Show:
            OnShowWindow(true);
            break;
        case QEvent::Hide:
            OnShowWindow(false);
            break;
        case QEvent::Close:
            // Close on the window menu is Cancel.
            OnCancel();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->matches(QKeySequence::Cancel)) {
                OnCancel();
                return true;
            }
            if (IsEnterKey(static_cast<QKeyEvent*>(e))) return OnEnter();
            break;
        default:
            break;
    }
    return false;
}

std::optional<StrippedEncoding> ToolWindow::ShownEncoding() const {
    if (const StrippedEncodingInfo* info = FindStrippedEncoding(DisplayCodecIcuName(Codec()))) {
        return info->id;
    }
    return std::nullopt;
}

DisplayCodec ToolWindow::Codec() const {
    if (m_codec) return *m_codec;
    return m_pHost ? m_pHost->ToolCodec() : DisplayCodec::Latin1;
}

void ToolWindow::ClearCandidates() {
    if (Live()) m_pFrame->ClearCandidates();
}

void ToolWindow::Refresh() {
    if (!Live()) return;
    const bool wasEmpty = AllFieldsDisabled();
    m_pFrame->Refresh();
    // The view lost the focus, most often to a click on this window. That
    // click only wakes the tool, even when it lands on a field that the
    // refresh has just enabled: the user could not have aimed at a candidate
    // that was not on show.
    if (wasEmpty && !AllFieldsDisabled()) m_bWakeClick = true;
}

bool ToolWindow::AllFieldsDisabled() const {
    return std::none_of(m_fields.begin(), m_fields.end(),
                        [](const CandidateField* f) { return f->isEnabled(); });
}

void ToolWindow::OnFieldFocus(int k) {
    if (!Live()) return;
    if (m_bWakeClick && Field(k)->hasFocus() && QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_bWakeClick = false;
        ParkFocus();
        return;
    }
    m_bApplying = true;
    m_pFrame->ApplyCandidate(k);
    m_bApplying = false;
}

bool ToolWindow::OnEnter() {
    // The General tool has a model only while the view shows an encoding
    // that recovery knows; without one Enter keeps meaning nothing there.
    if (!Live() || (m_pFrame->Kind() == ToolKind::General && !m_pFrame->Preferred())) return false;
    // The same path as a click on the marked field.
    m_bApplying = true;
    m_pFrame->ApplyPreferred();
    m_bApplying = false;
    return true;
}

bool ToolWindow::OnTextChanged() {
    if (m_bApplying) return false;
    ClearCandidates();
    return true;
}

void ToolWindow::Destroy() {
    m_pHost = nullptr;
    m_pDialog->hide();
    m_pDialog->deleteLater();
}

void ToolWindow::OnShowWindow(bool bShow) {
    if (bShow) Refresh();
    ParkFocus();
}

void ToolWindow::OnCancel() {
    if (ToolHost* host = m_pHost) {
        m_pHost = nullptr;
        host->ForgetTool(this);
    }
    m_pDialog->hide();
    m_pDialog->deleteLater();
}

void ToolWindow::SetFieldText(int k, const ByteString& bytes) {
    Field(k)->SetBytes(bytes, Codec());
}

void ToolWindow::EnableField(int k, bool enable) { Field(k)->setEnabled(enable); }

void ToolWindow::MarkField(int k) {
    for (int i = 1; i <= FieldCount(); ++i) Field(i)->SetMarked(i == k);
}

bool ToolWindow::IsWindowEnabled() const { return m_pDialog->isEnabled(); }

void ToolWindow::ParkFocus() { m_pSink->setFocus(Qt::OtherFocusReason); }

}  // namespace skarvel
