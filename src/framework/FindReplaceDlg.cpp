#include "framework/FindReplaceDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/Prompt.h"

namespace skarvel {

namespace {

// The dialogs' own texts.
struct Texts {
    const char* findTitle = QT_TRANSLATE_NOOP("FindReplaceDlg", "Find");
    const char* replaceTitle = QT_TRANSLATE_NOOP("FindReplaceDlg", "Replace");
    const char* findWhat = QT_TRANSLATE_NOOP("FindReplaceDlg", "Fi&nd what:");
    const char* replaceWith = QT_TRANSLATE_NOOP("FindReplaceDlg", "Re&place with:");
    const char* wholeWord = QT_TRANSLATE_NOOP("FindReplaceDlg", "Match &whole word only");
    const char* matchCase = QT_TRANSLATE_NOOP("FindReplaceDlg", "Match &case");
    const char* direction = QT_TRANSLATE_NOOP("FindReplaceDlg", "Direction");
    const char* up = QT_TRANSLATE_NOOP("FindReplaceDlg", "&Up");
    const char* down = QT_TRANSLATE_NOOP("FindReplaceDlg", "&Down");
    const char* findNext = QT_TRANSLATE_NOOP("FindReplaceDlg", "&Find Next");
    const char* replace = QT_TRANSLATE_NOOP("FindReplaceDlg", "&Replace");
    const char* replaceAll = QT_TRANSLATE_NOOP("FindReplaceDlg", "Replace &All");
    const char* cancel = QT_TRANSLATE_NOOP("FindReplaceDlg", "Cancel");
    const char* notFound = QT_TRANSLATE_NOOP("FindReplaceDlg", "Cannot find \"%1\".");
    const char* wrappedToStart =
        QT_TRANSLATE_NOOP("FindReplaceDlg", "Passed the end of the text; found from the start.");
    const char* wrappedToEnd =
        QT_TRANSLATE_NOOP("FindReplaceDlg", "Passed the start of the text; found from the end.");
    const char* cannotEncode = QT_TRANSLATE_NOOP(
        "FindReplaceDlg", "\"%1\" cannot be written in %2, so this text cannot hold it.");
};
constexpr Texts kText;

QString Tr(const char* s) { return QCoreApplication::translate("FindReplaceDlg", s); }

// A selection worth offering as the text to find: short, on one line.
constexpr Offset kMaxPrefill = 128;

QPointer<FindReplaceDlg> g_current;

bool IsWordCell(const Cell& c) {
    return c.kind == CellKind::Char && (c.ch == U'_' || QChar::isLetterOrNumber(c.ch));
}

// True when the bytes [at, at + n) show exactly `typed` in `codec`: they start
// and end between characters as the codec reads them (never on the second
// byte of a kanji), and their characters are the typed ones, in the same case
// unless case is ignored. Whole words look at the characters next to them.
bool ShowsTyped(const ByteDocument& doc, DisplayCodec codec, LineCells& cache, Offset at, Offset n,
                const QString& typed, FindFlags flags) {
    const Offset line = doc.lineOf(at);
    if (cache.line != line) {
        // One line's cells serve every match on it: a long line may hold thousands.
        const ByteString& text = doc.bytes();
        const Offset begin = doc.lineStart(line);
        cache.line = line;
        cache.end = doc.lineContentEnd(line);
        cache.cells.clear();
        SplitCells(codec, text, begin, cache.end, {}, ShiftStateAt(codec, text, begin),
                   cache.cells);
    }
    const std::vector<Cell>& cells = cache.cells;
    if (at + n > cache.end) return false;
    // The first cell that ends after `at` must start there.
    auto it = std::partition_point(cells.begin(), cells.end(),
                                   [at](const Cell& c) { return c.start + c.length <= at; });
    if (it != cells.end() && it->start != at) return false;
    const Cell* before = nullptr;
    for (auto b = it; b != cells.begin();) {
        if ((--b)->kind != CellKind::Escape) {
            before = &*b;
            break;
        }
    }
    QString shown;
    for (; it != cells.end() && it->start < at + n; ++it) {
        if (it->start + it->length > at + n) return false;  // it ends inside a character
        switch (it->kind) {
            case CellKind::Char:
            case CellKind::Invisible:
                shown += QString::fromUcs4(&it->ch, 1);
                break;
            case CellKind::Tab:
                shown += u'\t';
                break;
            case CellKind::Escape:
                break;  // shift sequences show no character
            default:
                return false;
        }
    }
    while (it != cells.end() && it->kind == CellKind::Escape) ++it;
    const Cell* after = it != cells.end() ? &*it : nullptr;
    if (shown.compare(typed, flags.testFlag(FindFlag::MatchCase) ? Qt::CaseSensitive
                                                                 : Qt::CaseInsensitive) != 0)
        return false;
    if (flags.testFlag(FindFlag::WholeWord) &&
        ((before && IsWordCell(*before)) || (after && IsWordCell(*after))))
        return false;
    return true;
}

constexpr std::string_view kToAscii = "\x1B(B";

// The sequence that switches to `state`; none for ASCII, where every
// encoded piece of text starts and ends.
ByteString Designation(ShiftState state) {
    return state == ShiftState::Ascii ? ByteString() : ShiftDesignation(state);
}

// The replacement for [at, end) of a JIS text. Encoded on its own it starts
// and ends in ASCII; put in the middle of a run of kanji it must leave the
// bytes after it in the state they were written for, or they would turn into
// other characters. Shift sequences that cancel out are left away.
ByteString FitShiftState(const ByteString& text, ByteString with, Offset at, Offset end) {
    constexpr DisplayCodec kJis = DisplayCodec::Iso2022Jp;
    const ByteString before = Designation(ShiftStateAt(kJis, text, at));
    const ShiftState afterState = ShiftStateAt(kJis, text, end);
    const ByteString after = Designation(afterState);
    if (!before.empty()) {
        if (with.starts_with(before))
            with.erase(0, before.size());
        else
            with.insert(0, kToAscii);
    }
    if (!after.empty()) {
        const ByteString inContext = before + with;
        if (with.ends_with(kToAscii) &&
            ShiftStateAt(kJis, inContext,
                         static_cast<Offset>(inContext.size() - kToAscii.size())) == afterState)
            with.resize(with.size() - kToAscii.size());
        else
            with += after;
    }
    return with;
}

}  // namespace

FindReplaceDlg* FindReplaceDlg::Current() { return g_current; }

FindReplaceDlg* FindReplaceDlg::Open(Kind kind, ByteTextView* view, QWidget* owner) {
    if (g_current && g_current->m_kind != kind) {
        g_current->close();
        g_current = nullptr;
    }
    if (!g_current) g_current = new FindReplaceDlg(kind, owner);
    FindReplaceDlg* dlg = g_current;
    dlg->SetTarget(view);
    const Selection sel = view->selection();
    if (sel.start != sel.end && sel.end - sel.start <= kMaxPrefill) {
        const ByteString& text = view->document()->bytes();
        ByteString bytes =
            text.substr(static_cast<size_t>(sel.start), static_cast<size_t>(sel.end - sel.start));
        // Selected JIS bytes read in the shift state in force where they start.
        if (view->codec() == DisplayCodec::Iso2022Jp)
            bytes.insert(0, Designation(ShiftStateAt(view->codec(), text, sel.start)));
        if (bytes.find_first_of("\r\n") == ByteString::npos)
            dlg->m_pFindWhat->setText(DecodeText(view->codec(), bytes));
    }
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    dlg->m_pFindWhat->setFocus();
    dlg->m_pFindWhat->selectAll();
    return dlg;
}

FindReplaceDlg::FindReplaceDlg(Kind kind, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      m_kind(kind) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    const bool replace = kind == Kind::Replace;
    setWindowTitle(Tr(replace ? kText.replaceTitle : kText.findTitle));

    auto* fields = new QGridLayout;
    m_pFindWhat = new QLineEdit(this);
    m_pFindWhat->setObjectName(QStringLiteral("findWhat"));
    auto* findLabel = new QLabel(Tr(kText.findWhat), this);
    findLabel->setBuddy(m_pFindWhat);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_pFindWhat, 0, 1);
    if (replace) {
        m_pReplaceWith = new QLineEdit(this);
        m_pReplaceWith->setObjectName(QStringLiteral("replaceWith"));
        auto* replaceLabel = new QLabel(Tr(kText.replaceWith), this);
        replaceLabel->setBuddy(m_pReplaceWith);
        fields->addWidget(replaceLabel, 1, 0);
        fields->addWidget(m_pReplaceWith, 1, 1);
    }

    m_pWholeWord = new QCheckBox(Tr(kText.wholeWord), this);
    m_pWholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_pMatchCase = new QCheckBox(Tr(kText.matchCase), this);
    m_pMatchCase->setObjectName(QStringLiteral("matchCase"));
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_pWholeWord);
    checks->addWidget(m_pMatchCase);
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    if (!replace) {
        auto* direction = new QGroupBox(Tr(kText.direction), this);
        m_pUp = new QRadioButton(Tr(kText.up), direction);
        m_pUp->setObjectName(QStringLiteral("up"));
        m_pDown = new QRadioButton(Tr(kText.down), direction);
        m_pDown->setObjectName(QStringLiteral("down"));
        m_pDown->setChecked(true);
        auto* dirLayout = new QHBoxLayout(direction);
        dirLayout->addWidget(m_pUp);
        dirLayout->addWidget(m_pDown);
        options->addWidget(direction);
    }
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    auto addButton = [&](const char* text, const char* name) {
        auto* b = new QPushButton(Tr(text), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_pFindNext = addButton(kText.findNext, "findNext");
    m_pFindNext->setDefault(true);
    if (replace) {
        m_pReplace = addButton(kText.replace, "replace");
        m_pReplaceAll = addButton(kText.replaceAll, "replaceAll");
    }
    QPushButton* cancel = addButton(kText.cancel, "cancel");
    buttons->addStretch();

    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_pFindNext, &QPushButton::clicked, this, &FindReplaceDlg::FindNext);
    if (replace) {
        connect(m_pReplace, &QPushButton::clicked, this, &FindReplaceDlg::ReplaceCurrent);
        connect(m_pReplaceAll, &QPushButton::clicked, this, &FindReplaceDlg::ReplaceAll);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_pFindWhat, &QLineEdit::textChanged, this, &FindReplaceDlg::UpdateButtons);
    UpdateButtons();
}

void FindReplaceDlg::SetTarget(ByteTextView* view) {
    if (m_target) disconnect(m_target, &QObject::destroyed, this, nullptr);
    m_target = view;
    // Its window may close while the dialog stays open for the next one.
    // A widget says so before its guards are cleared: forget it here.
    if (view)
        connect(view, &QObject::destroyed, this, [this] {
            m_target = nullptr;
            UpdateButtons();
        });
    UpdateButtons();
}

void FindReplaceDlg::UpdateButtons() {
    const bool any = m_target && !m_pFindWhat->text().isEmpty();
    m_pFindNext->setEnabled(any);
    if (m_pReplace) m_pReplace->setEnabled(any);
    if (m_pReplaceAll) m_pReplaceAll->setEnabled(any);
}

FindFlags FindReplaceDlg::Flags() const {
    FindFlags f;
    if (m_pMatchCase->isChecked()) f |= FindFlag::MatchCase;
    if (m_pWholeWord->isChecked()) f |= FindFlag::WholeWord;
    if (m_pUp && m_pUp->isChecked()) f |= FindFlag::Backward;
    return f;
}

std::optional<ByteString> FindReplaceDlg::Needle(const QString& text) {
    QString bad;
    std::optional<ByteString> bytes = EncodeText(m_target->codec(), text, &bad);
    if (!bytes)
        AfxMessageBox(Tr(kText.cannotEncode).arg(bad, DisplayCodecName(m_target->codec())),
                      MsgButtons::Ok, MsgIcon::Information);
    return bytes;
}

std::optional<ByteString> FindReplaceDlg::SearchBytes(const QString& text) {
    std::optional<ByteString> bytes = Needle(text);
    if (!bytes || m_target->codec() != DisplayCodec::Iso2022Jp) return bytes;
    // In JIS text the characters sit inside runs that the text's own shift
    // sequences open and close; the typed text's opening and closing
    // sequences are not part of what is looked for.
    ByteString& b = *bytes;
    if (b.size() >= kToAscii.size() && b.ends_with(kToAscii)) b.resize(b.size() - kToAscii.size());
    if (!b.empty() && b[0] == '\x1B') {
        size_t k = 1;
        while (k < b.size() && (b[k] < 0x40 || b[k] > 0x7E)) ++k;  // up to the final byte
        b.erase(0, k + 1);
    }
    return bytes;
}

Offset FindReplaceDlg::Search(const ByteString& needle, Offset from, FindFlags flags,
                              LineCells& cells) const {
    const ByteDocument& doc = *m_target->document();
    const QString typed = m_pFindWhat->text();
    const Offset m = static_cast<Offset>(needle.size());
    const bool back = flags.testFlag(FindFlag::Backward);
    // Bytes that match are only candidates; the characters decide.
    const FindFlags byteFlags = flags & ~FindFlags(FindFlag::WholeWord);
    Offset at = FindBytes(doc.bytes(), needle, from, byteFlags);
    while (at >= 0 && !ShowsTyped(doc, m_target->codec(), cells, at, m, typed, flags))
        at = FindBytes(doc.bytes(), needle, back ? at + m - 1 : at + 1, byteFlags);
    return at;
}

std::optional<ByteString> FindReplaceDlg::FindWhat() {
    if (!m_target || m_pFindWhat->text().isEmpty()) {
        QApplication::beep();
        return std::nullopt;
    }
    return SearchBytes(m_pFindWhat->text());
}

void FindReplaceDlg::NotFound() {
    AfxMessageBox(Tr(kText.notFound).arg(m_pFindWhat->text()), MsgButtons::Ok,
                  MsgIcon::Information);
}

ByteString FindReplaceDlg::ReplacementAt(const ByteString& with, Offset at, Offset end) const {
    if (m_target->codec() != DisplayCodec::Iso2022Jp) return with;
    return FitShiftState(m_target->document()->bytes(), with, at, end);
}

bool FindReplaceDlg::FindNext() {
    const std::optional<ByteString> needle = FindWhat();
    if (!needle) return false;
    const FindFlags flags = Flags();
    const Selection sel = m_target->selection();
    const bool back = flags.testFlag(FindFlag::Backward);
    LineCells cells;
    Offset at = Search(*needle, back ? sel.start : sel.end, flags, cells);
    // Past the end (or the start, going up) the search goes on from the other end.
    const bool wrapped = at < 0;
    if (wrapped) at = Search(*needle, back ? m_target->document()->length() : 0, flags, cells);
    if (at < 0) {
        NotFound();
        return false;
    }
    m_target->setSelection(at, at + static_cast<Offset>(needle->size()));
    // The main window shows it where the prompts appear; a later search that
    // did not wrap clears it.
    QStatusTipEvent tip(wrapped ? Tr(back ? kText.wrappedToEnd : kText.wrappedToStart) : QString());
    if (parentWidget()) QCoreApplication::sendEvent(parentWidget(), &tip);
    MoveOffMatch();
    return true;
}

void FindReplaceDlg::MoveOffMatch() {
    if (!isVisible() || !m_target) return;
    // The match's line across the whole view, in screen coordinates.
    const QRect caret = m_target->caretRect();
    QWidget* port = m_target->viewport();
    const QRect line(port->mapToGlobal(QPoint(0, caret.top())),
                     QSize(port->width(), caret.height()));
    const QRect frame = frameGeometry();
    if (!frame.intersects(line)) return;
    const QScreen* screen = m_target->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // Below the line if the dialog fits there, else above it.
    int y = line.bottom() + 1 + caret.height();
    if (room.isValid() && y + frame.height() > room.bottom())
        y = std::max(room.top(), line.top() - caret.height() - frame.height());
    move(frame.left(), y);
}

bool FindReplaceDlg::SelectionIsMatch(const ByteString& needle) const {
    const Selection sel = m_target->selection();
    if (sel.end - sel.start != static_cast<Offset>(needle.size())) return false;
    const FindFlags forward = Flags() & ~FindFlags(FindFlag::Backward);
    LineCells cells;
    return Search(needle, sel.start, forward, cells) == sel.start;
}

bool FindReplaceDlg::ReplaceCurrent() {
    const std::optional<ByteString> needle = FindWhat();
    if (!needle) return false;
    // The selection is replaced only when it is a match; either way the next
    // match is selected, so the user sees what the next click replaces.
    if (SelectionIsMatch(*needle)) {
        const std::optional<ByteString> with = Needle(m_pReplaceWith->text());
        if (!with) return false;
        const Selection sel = m_target->selection();
        if (!m_target->insertBytes(ReplacementAt(*with, sel.start, sel.end))) return false;
    }
    return FindNext();
}

int FindReplaceDlg::ReplaceAll() {
    const std::optional<ByteString> needle = FindWhat();
    if (!needle) return 0;
    const std::optional<ByteString> with = Needle(m_pReplaceWith->text());
    if (!with) return 0;
    const ByteString& text = m_target->document()->bytes();
    const FindFlags flags = Flags() & ~FindFlags(FindFlag::Backward);
    const Offset m = static_cast<Offset>(needle->size());

    // Matches are taken from the text as it stands, so a replacement that
    // contains the text to find is never searched again.
    ByteString span;
    Offset first = -1;
    Offset last = 0;
    int count = 0;
    LineCells cells;
    for (Offset at = Search(*needle, 0, flags, cells); at >= 0;
         at = Search(*needle, at + m, flags, cells)) {
        if (first < 0)
            first = at;
        else
            span.append(text, static_cast<size_t>(last), static_cast<size_t>(at - last));
        span += ReplacementAt(*with, at, at + m);
        last = at + m;
        ++count;
    }
    if (count == 0) {
        NotFound();
        return 0;
    }
    // One replacement of the whole stretch: one step for Undo, and refused
    // whole if the text would grow past its limit.
    m_target->setSelection(first, last, true);
    if (!m_target->insertBytes(span)) return 0;
    return count;
}

}  // namespace skarvel
