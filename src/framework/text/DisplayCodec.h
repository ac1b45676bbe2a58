#pragma once
// Display codecs: how a view turns the document's bytes into cells it can draw
// and how typed or pasted Unicode text turns back into bytes.

#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "base/EditBuffer.h"

namespace skarvel {

enum class DisplayCodec {
    Latin1,
    ShiftJis,
    EucJp,
    Iso2022Jp,
    Utf8,
    // The encodings whose stripped high bits recovery puts back beyond Japanese.
    EucKr,
    Gb2312,
    Big5,
    Koi8R,
    Windows1252,
};

std::span<const DisplayCodec> AllDisplayCodecs();
// Menu name of a codec ("Shift_JIS", "EUC-JP", ...).
QString DisplayCodecName(DisplayCodec codec);
// ICU converter name behind a codec ("windows-31j" for Shift_JIS).
const char* DisplayCodecIcuName(DisplayCodec codec);
// Best guess for a text just opened, with ICU's charset detector; Latin1 when
// nothing fits (empty or plain ASCII text gives Latin1 too, which is exact).
DisplayCodec DetectDisplayCodec(const ByteString& bytes);
// The codec that shows text in ICU converter `icuName` (any of its aliases:
// "EUC-CN" is GB2312, "Shift_JIS" the Shift_JIS codec); nullopt when none does.
std::optional<DisplayCodec> DisplayCodecForIcuName(const char* icuName);

// What one drawn cell stands for.
enum class CellKind : std::uint8_t {
    Char,     // a decoded character (ch)
    Invalid,  // one byte the codec cannot decode, drawn boxed as x8E
    Control,  // a control byte, drawn boxed as its mnemonic (ESC, NUL, ...)
    Escape,   // an ISO-2022-JP designation sequence, drawn boxed (ESC $B)
    Tab,
    Invisible,  // a character that draws nothing (format, combining, unassigned),
                // drawn boxed as its code point (U+FEFF) so it cannot hide

};

struct Cell {
    Offset start = 0;          // first byte the cell covers
    std::uint16_t length = 1;  // bytes covered
    CellKind kind = CellKind::Char;
    char32_t ch = 0;  // Char: the character; Control/Invalid: the byte
};

// Where decoding stands at a point of the text. Only ISO-2022-JP keeps state
// (the character set designated by the last escape sequence).
enum class ShiftState : std::uint8_t { Ascii, Roman, Kanji, Kanji212, Katakana };

// Splits [begin, end) of `text` into cells. Decoding starts afresh at `begin`
// and at every offset in `restarts` (sorted), so a caret or highlight inside a
// two-byte character shows what the bytes from there on decode to. Line
// breaks are the caller's business: pass line contents only. Returns the state
// at `end`, to carry on with the next line.
ShiftState SplitCells(DisplayCodec codec, const ByteString& text, Offset begin, Offset end,
                      std::span<const Offset> restarts, ShiftState state, std::vector<Cell>& out);

// State at `offset` (ISO-2022-JP: after the last escape sequence before it).
ShiftState ShiftStateAt(DisplayCodec codec, const ByteString& text, Offset offset);

// The ISO-2022-JP escape sequence that designates `state`.
ByteString ShiftDesignation(ShiftState state);

// Box label of a Control, Invalid, Escape or Invisible cell ("ESC", "x8E",
// "ESC $B", "U+200B").
QString CellLabel(const Cell& cell, const ByteString& text);

// Encodes text for insertion; nullopt when any character cannot be encoded
// (nothing is ever half-converted). `firstBad` gets the first such character.
std::optional<ByteString> EncodeText(DisplayCodec codec, const QString& text,
                                     QString* firstBad = nullptr);
// Unicode form of bytes for the clipboard: undecodable bytes become U+FFFD.
QString DecodeText(DisplayCodec codec, const ByteString& bytes);

}  // namespace skarvel
