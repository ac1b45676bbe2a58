#pragma once
// The undo steps of automatic repair that the older repairs do not offer, and
// the conversions that judge their results. Each is usable on its own.

#include <optional>
#include <string>
#include <string_view>

#include "base/EditBuffer.h"

namespace skarvel::diagnose {

// Quoted-printable decoding: "=XX" with hex digits of either case becomes the
// byte; "=" followed by spaces or tabs and a line end (CR LF or LF) is a soft
// line break and goes; any other "=" stays as it is.
ByteString QpDecode(std::string_view text);

// The mojibake tables, by the names the command line and explanations use.
struct MisreadTable {
    const char* name;     // "windows-1252", "cp437", ...
    const char* icuName;  // the converter
};
const MisreadTable* MisreadTables(std::size_t& count);
const MisreadTable* FindMisreadTable(std::string_view name);

// Undoes one misreading: `text` is UTF-8 that came from decoding bytes with
// `table` and encoding the characters again as UTF-8; returns those bytes.
// Windows-1252 lets its five unassigned bytes through as C1 controls, as mail
// readers do. Nothing when the text is not UTF-8 or has a character the table
// cannot have produced.
std::optional<ByteString> Unmisread(std::string_view text, const MisreadTable& table);

// The same for text of which only parts were misread, or whose misreading
// lost bytes: every character sequence that the table turns into one whole
// UTF-8 character is undone, everything else stays; so is a pair of
// surrogates written as two sequences (CESU-8). A sequence with a U+FFFD (or
// a "?" for its last byte) where the table has unassigned bytes becomes one
// U+FFFD (the lost byte cannot be told); a plain space where a no-break space ended a sequence is
// taken as it, keeping a space after it when `prefer` (the cost of a
// character after another) likes that better. Single-byte tables only;
// nothing when nothing was undone or when more non-ASCII characters stay as
// they are than were undone.
struct RunStats {
    std::size_t undone = 0;   // characters undone
    std::size_t left = 0;     // non-ASCII characters left as they were
    std::size_t telling = 0;  // sequences no text shows (see below)
    std::size_t sequences = 0;
    std::size_t textsOwn = 0;  // sequences that text writes itself (see below)
};
// Text writes itself a small letter followed by two spacing accents ("á´´",
// "é¨¨"), as people type quotation marks and emphasis where the keyboard
// has none; as a misread it would stand for rare characters mostly.
// A telling sequence sits inside a word, a letter before it and a small
// letter after it, and its lead (a capital or the punctuation block's "â")
// is followed by a symbol, a no-break space or a lost byte: "RÃ©sumÃ©",
// "HÃ´tel" (as Windows-1252 or Latin-1 show them). Text writes a symbol
// after a capital only at a word's end, or as a quotation mark, dash or
// apostrophe. In any table, the pair that begins a dash or a quotation mark
// is telling wherever it stands ("â€", "вЂ").
std::optional<ByteString> UnmisreadUtf8Runs(std::string_view text, const MisreadTable& table,
                                            double (*prefer)(char32_t prev, char32_t c),
                                            RunStats* stats = nullptr);
bool IsSingleByte(const MisreadTable& table);

// C1 controls that stand for Windows-1252 characters (text in Windows-1252
// read as ISO-8859-1) as the characters they are, in UTF-8; nothing when the
// text has none or is not UTF-8.
std::optional<ByteString> C1AsWindows1252(std::string_view text);

// Decodes with an ICU converter into UTF-32, failing on any byte sequence the
// converter does not accept. UTF-8 and ASCII are decoded here directly.
bool DecodeStrict(std::string_view bytes, const char* icuName, std::u32string& out);

}  // namespace skarvel::diagnose
