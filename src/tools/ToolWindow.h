#pragma once
// The window side of a repair tool, carried by each tool dialog: the controls
// laid out from the dialog's template, the ToolFields the tool frame writes
// through, and what the view calls on an open tool. The view's slots hold
// this object; it lives and dies with its dialog.

#include <QObject>
#include <optional>
#include <span>
#include <vector>

#include "tools/ToolFrame.h"
#include "tools/ToolHost.h"

class QDialog;
class QPushButton;
class QWidget;

namespace skarvel {

class CandidateField;

// A control's place in dialog units.
struct ControlPlace {
    int id;
    int x, y, cx, cy;
};

struct ToolTemplate {
    const char* caption;
    int cx, cy;
    ControlPlace forward;
    ControlPlace back;
    std::span<const ControlPlace> fields;  // candidate fields, 1022 upward, tab order
    ControlPlace sink;
    // The encoding candidates are shown in; none: the view's display codec.
    std::optional<DisplayCodec> codec;
};

class ToolWindow : public QObject, public ToolFields {
    Q_OBJECT
public:
    // Builds the controls of `t` in `dialog` (which becomes this object's
    // parent), sizes the dialog and places it at the host's origin.
    ToolWindow(QDialog* dialog, const ToolTemplate& t, ToolHost* host);

    // The frame the buttons and fields run; set once, right after construction.
    void Attach(ToolFrame* frame) { m_pFrame = frame; }

    // What the view calls on an open tool.
    void ClearCandidates();
    void Refresh();
    // The text changed under the tool. Unless the tool wrote it itself, the
    // candidates on show go; returns whether they did.
    bool OnTextChanged();
    // The view closes this tool (another tool opens, or the view goes): the
    // window disappears now and is deleted soon; nothing calls the view again.
    void Destroy();

    // The dialog's own events.
    void OnShowWindow(bool bShow);
    // Esc or Close: empties the owner's slot, then the window goes.
    void OnCancel();

    // ToolFields
    void SetFieldText(int k, const ByteString& bytes) override;
    void EnableField(int k, bool enable) override;
    bool IsWindowEnabled() const override;
    void ParkFocus() override;
    void MarkField(int k) override;
    std::optional<StrippedEncoding> ShownEncoding() const override;

    QDialog* Dialog() const { return m_pDialog; }
    ToolFrame* Frame() const { return m_pFrame; }
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    CandidateField* Field(int k) const { return m_fields[static_cast<size_t>(k - 1)]; }
    QPushButton* StepForwardButton() const { return m_pForward; }
    QPushButton* StepBackButton() const { return m_pBack; }
    QWidget* FocusSink() const { return m_pSink; }

protected:
    // Show, hide, Close and Esc of the dialog come here.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool Live() const { return m_pHost && m_pFrame; }
    bool AllFieldsDisabled() const;
    void OnFieldFocus(int k);
    // Enter in the Shift-JIS and EUC tools takes the model's reading.
    bool OnEnter();
    DisplayCodec Codec() const;

    QDialog* m_pDialog;
    ToolHost* m_pHost;  // null once the view has let the tool go
    ToolFrame* m_pFrame = nullptr;
    std::optional<DisplayCodec> m_codec;
    QPushButton* m_pForward = nullptr;
    QPushButton* m_pBack = nullptr;
    std::vector<CandidateField*> m_fields;
    QWidget* m_pSink = nullptr;
    // Set when a refresh woke the fields, until the pointer moves, a button is
    // released or a key pressed: the press that woke them applies nothing.
    bool m_bWakeClick = false;
    bool m_bApplying = false;  // the tool is writing a candidate
};

}  // namespace skarvel
