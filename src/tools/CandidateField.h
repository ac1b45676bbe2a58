#pragma once
// A read-only field that shows one candidate: its bytes decoded through an
// encoding, each byte that does not decode as a boxed hex cell, and the bytes
// in hex as its tooltip. Gaining the focus is how the user chooses it.

#include <QFont>
#include <QLineEdit>
#include <QRect>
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

    // How the candidate is drawn: each character as a glyph, each byte that
    // does not decode as a box with its two hex digits one above the other.
    struct Piece {
        QString text;  // the glyph, or the byte's two hex digits
        bool boxed = false;
        QRect rect;  // where it is drawn, in the field's coordinates
    };
    struct Drawing {
        QRect area;  // inside the field's frame
        QFont glyphs;
        QFont digits;
        std::vector<Piece> pieces;
    };
    Drawing Layout() const;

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
