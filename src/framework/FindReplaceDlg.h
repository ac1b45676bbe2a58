#pragma once
// The modeless Find and Replace dialogs of a text view. At most one of them is
// open at a time; it works on the view it was last pointed at, searching that
// view's bytes for the typed text as the view's display codec writes it.

#include <QDialog>
#include <QPointer>

#include "framework/text/ByteTextView.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace skarvel {

// The cells of the line a search last looked at; valid while the text stays
// as it is, so each search keeps its own.
struct LineCells {
    Offset line = -1;
    Offset end = 0;
    std::vector<Cell> cells;
};

class FindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Find, Replace };

    // Shows the dialog of this kind for `view`, owned by `owner`: an open one
    // of the same kind comes forward and now works on `view`; one of the
    // other kind is closed first. The text to find starts as the selection
    // when that is a short piece of one line.
    static FindReplaceDlg* Open(Kind kind, ByteTextView* view, QWidget* owner);
    // The open dialog, or nullptr.
    static FindReplaceDlg* Current();

    Kind kind() const { return m_kind; }
    void SetTarget(ByteTextView* view);
    ByteTextView* Target() const { return m_target; }

    // What the buttons do. Each returns false when it found nothing; the user
    // has been told then.
    bool FindNext();
    bool ReplaceCurrent();
    // Replaces every match in one undoable step; returns how many.
    int ReplaceAll();

private:
    FindReplaceDlg(Kind kind, QWidget* owner);
    FindFlags Flags() const;
    // The typed text as bytes of the target's codec; nullopt (after telling
    // the user) when it cannot be written in that codec.
    std::optional<ByteString> Needle(const QString& text);
    // The typed text as the bytes to look for in the target's text.
    std::optional<ByteString> SearchBytes(const QString& text);
    // The next match of the typed text from `from`, or -1.
    Offset Search(const ByteString& needle, Offset from, FindFlags flags, LineCells& cells) const;
    // The replacement's bytes as they go in place of [at, end).
    ByteString ReplacementAt(const ByteString& with, Offset at, Offset end) const;
    // The text to find as bytes; nullopt when there is nothing to search.
    std::optional<ByteString> FindWhat();
    void NotFound();
    // Moves the dialog where it does not cover the match just selected.
    void MoveOffMatch();
    bool SelectionIsMatch(const ByteString& needle) const;
    void UpdateButtons();

    Kind m_kind;
    QPointer<ByteTextView> m_target;
    QLineEdit* m_pFindWhat = nullptr;
    QLineEdit* m_pReplaceWith = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QRadioButton* m_pUp = nullptr;
    QRadioButton* m_pDown = nullptr;
    QPushButton* m_pFindNext = nullptr;
    QPushButton* m_pReplace = nullptr;
    QPushButton* m_pReplaceAll = nullptr;
};

}  // namespace skarvel
