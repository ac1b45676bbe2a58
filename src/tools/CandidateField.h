#pragma once
// A read-only field that shows one candidate: its bytes decoded through an
// encoding, each byte that does not decode as a boxed hex cell, and the bytes
// in hex as its tooltip. Gaining the focus is how the user chooses it.

#include <QLineEdit>
#include <vector>

#include "framework/text/DisplayCodec.h"

namespace skarvel {

class CandidateField : public QLineEdit {
    Q_OBJECT
public:
    CandidateField(int id, QWidget* parent);

    int Id() const { return m_nId; }
    const ByteString& Bytes() const { return m_bytes; }
    void SetBytes(const ByteString& bytes, DisplayCodec codec);
    // The mark of the reading the text most likely had: a coloured frame,
    // drawn only; text and enabled state stay as they are.
    bool IsMarked() const { return m_bMarked; }
    void SetMarked(bool marked);

    // Fonts that hold kanji where the system has them, then the default.
    static QFont CandidateFont(int pixelHeight);

signals:
    void focusGained();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int m_nId;
    ByteString m_bytes;
    std::vector<Cell> m_cells;
    bool m_bMarked = false;
};

// "82 A0": how the bytes of a candidate read in its tooltip.
QString HexBytes(const ByteString& bytes);

}  // namespace skarvel
