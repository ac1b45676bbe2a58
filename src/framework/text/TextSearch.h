#pragma once
// Searching a text for what the user typed, as the text's display codec
// shows it: bytes that match are only candidates, the characters decide. No
// widget is needed, so the rules are tested on their own.

#include <QFlags>
#include <QString>
#include <optional>
#include <vector>

#include "base/EditBuffer.h"
#include "framework/text/ByteDocument.h"
#include "framework/text/DisplayCodec.h"

namespace skarvel {

enum class FindFlag {
    None = 0,
    MatchCase = 1,  // without it ASCII letters match either case
    WholeWord = 2,  // the match is not next to an ASCII letter, digit or '_'
    Backward = 4,   // search towards the start of the text
};
Q_DECLARE_FLAGS(FindFlags, FindFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(FindFlags)

// Offset of the next match of `needle` starting at or after `from` (forward),
// or ending at or before `from` (backward); -1 when there is none.
Offset FindBytes(const ByteString& text, const ByteString& needle, Offset from, FindFlags flags);

// The cells of the line a search last looked at; valid while the text stays
// as it is, so each search keeps its own.
struct LineCells {
    Offset line = -1;
    Offset end = 0;
    std::vector<Cell> cells;
};

// True when the bytes [at, at + n) show exactly `typed` in `codec`: they start
// and end between characters as the codec reads them (never on the second
// byte of a kanji), and their characters are the typed ones, in the same case
// unless case is ignored. Whole words look at the characters next to them.
bool ShowsTyped(const ByteDocument& doc, DisplayCodec codec, LineCells& cache, Offset at, Offset n,
                const QString& typed, FindFlags flags);

// The typed text's bytes as they are looked for: in JIS text without the
// opening and closing shift sequences the encoder put around them.
ByteString SearchableNeedle(DisplayCodec codec, ByteString encoded);

// The next place from `from` where `needle` shows `typed`; -1 when none.
Offset SearchText(const ByteDocument& doc, DisplayCodec codec, const ByteString& needle,
                  const QString& typed, Offset from, FindFlags flags, LineCells& cells);

// What the user would type to find the bytes [start, end) of `text`; nothing
// for bytes that cross a line end.
std::optional<QString> TypedText(const ByteString& text, DisplayCodec codec, Offset start,
                                 Offset end);

// The replacement for [at, end) of a JIS text, fitted to the shift state
// around it so the bytes after it keep reading as they did.
ByteString FitShiftState(const ByteString& text, ByteString with, Offset at, Offset end);

}  // namespace skarvel
