/*
 * Holds every fixed text the command-line front end prints: the version line, the help text, usage
 * complaints, selection and caret complaints, and the lines of the candidates and selection
 * reports. The messages with a conversion are printf-style formats. Options.cpp fills the usage
 * ones through Format, with the offending argument. Streamed.cpp fills the selection ones through
 * Complain, or writes them with fprintf or snprintf. Every %lld is given a value cast to long
 * long, so an Offset of any width prints correctly.
 */
#pragma once
// Every text skarvel-repair prints of its own, kept in one place.

#include "base/Version.h"

namespace skarvel::cli {

inline constexpr const char* kProgram = "skarvel-repair";
// Adjacent-literal concatenation joins the SKARVEL_VERSION macro into one string at compile time,
// so the macro must expand to a string literal. The trailing newline is there because Run prints
// it with fputs, which adds none.
inline constexpr const char* kVersion = "skarvel-repair " SKARVEL_VERSION "\n";

inline constexpr const char* kUsage =
    R"(Usage: skarvel-repair COMMAND [OPTIONS] [FILE]
Repairs e-mail text damaged in transit and writes the result to standard
output. Without FILE (or with FILE "-") the text is read from standard input.
Every byte is kept as it is; nothing is converted.

Commands:
  hex-to-char       decode =XY hex escapes (digits 0-9 and A-F) into bytes
  jis               put back the ESC bytes that JIS text lost before $B, $@, (B, (J
  high-bit-set      set the high bit of every byte
  high-bit-clear    clear the high bit of every byte
  high-bit-toggle   toggle the high bit of every byte
  rot13             ROT13 on the ASCII letters
  insert-escape     insert one ESC byte in front of the selection or at the caret
  analyse           write the damage report (nothing for an empty text)
  candidates --tool sjis|euc|general
                    write the repair tool's candidates for the bytes at the caret:
                    one line "<field id> <hex bytes>" or "<field id> -" per field,
                    then "highlight N" (the bytes the tool highlights), or
                    "highlight -" when fewer than two bytes lie from the caret
                    on and the tool leaves the selection alone
  recover --encoding euc-jp|shift_jis|euc-kr|gb2312|big5|koi8-r|windows-1252
                    put back the high bits that a 7-bit mail path stripped:
                    at each byte a language model of the script picks among the
                    characters that setting high bits gives, or leaves the byte;
                    the text keeps its length, intact lines stay as they are
                    (also sjis, eucjp, cp1252, iso-8859-1, ...; any case);
                    with --explain, also write on standard error one line
                    "uncertain S:E margin M" for each stretch [S, E) where
                    another reading came close (M below 4: at least 1/55 as
                    likely as the one taken), to check by hand
  auto [--explain] [--dry-run]
                    find out which damage the text suffered (quoted-printable,
                    JIS without ESC, stripped high bits, ROT13, mojibake) and
                    undo it; the input unchanged when no damage is found.
                    --explain: one line per step on standard error, its name
                    and byte range, or "no damage found"; --dry-run: only that
  qp-decode         undo quoted-printable: =XX in either case, soft line breaks
  unmojibake --from E --as W [--times 2]
                    undo text in E (utf-8, shift_jis, euc-jp, iso-2022-jp) read
                    as W (windows-1252, iso-8859-1, iso-8859-2, windows-1250,
                    windows-1251, windows-1257, macroman, cp437, cp850,
                    shift_jis, gbk) and stored as UTF-8, once or twice

Options:
  --caret K          the caret offset (default 0)
  --select S:E       a selection [S, E); S = E is a caret at S
  --no-hold          "Hold selection" off (default on)
  --show-selection   after the command, print "selection S E" on standard error
  -o FILE            write the result to FILE
  --in-place         write the result back to FILE
  -h, --help         show this help and exit
  --version          show the version and exit

A command works on the selection when there is one, else on the whole text.
-o and --in-place replace their file only once the whole result is written,
keeping its permissions; on failure the file is left untouched.
Every command reads its input once, in pieces, so files of any size take little memory.
Whole mailboxes (mbox or Maildir), message by message: skarvel-repair archive --help

Exit status: 0 success, 1 a file could not be read or written, 2 wrong usage,
3 the selection or caret lies outside the text (nothing is written).
)";

// One stretch whose recovery was a close call, as `recover --explain` lists it.
inline constexpr const char* kUncertainSpan = "uncertain %lld:%lld margin %.1f\n";

// Run prints this on its own line after every usage complaint, with "%s\n", so it carries no
// newline of its own.
inline constexpr const char* kTryHelp = "Try 'skarvel-repair --help'.";

// Usage problems; %s is the offending argument where there is one.
inline constexpr const char* kNoCommand = "no command given";
// Unknown-command and unknown-option complaints receive the argument exactly as typed, including
// any leading dashes.
inline constexpr const char* kUnknownCommand = "unknown command '%s'";
inline constexpr const char* kUnknownOption = "unknown option '%s'";
inline constexpr const char* kMissingValue = "option '%s' needs a value";
// Raised for a leading sign, trailing characters, an empty value or a number too large for Offset.
// Examples are "-1", "3x" and "".
inline constexpr const char* kBadOffset = "'%s' is not a byte offset";
// Raised when the value has no colon or when either side fails the offset rules. For example, "5:"
// and "5" both fail.
inline constexpr const char* kBadSelection = "'%s' is not a selection S:E";
inline constexpr const char* kBadTool = "unknown tool '%s' (sjis, euc or general)";
inline constexpr const char* kToolMissing = "candidates needs --tool sjis|euc|general";
inline constexpr const char* kBadEncoding =
    "unknown encoding '%s' (euc-jp, shift_jis, euc-kr, gb2312, big5, koi8-r or windows-1252)";
inline constexpr const char* kEncodingMissing =
    "recover needs --encoding euc-jp|shift_jis|euc-kr|gb2312|big5|koi8-r|windows-1252";
inline constexpr const char* kEncodingNotHere = "--encoding belongs to the recover command only";
inline constexpr const char* kExplainNotHere = "--explain belongs to the recover command only";
inline constexpr const char* kExplainWholeText =
    "--explain works on the whole text, without --select or --show-selection";
inline constexpr const char* kToolNotHere = "--tool belongs to the candidates command only";
// This fires on the mere presence of both options, so "--caret 0 --select 1:2" is refused too.
inline constexpr const char* kCaretAndSelect = "--caret and --select cannot be combined";
inline constexpr const char* kOutTwice = "-o and --in-place cannot be combined";
// Standard input counts as no FILE, whether FILE was left out or given as "-".
inline constexpr const char* kInPlaceNeedsFile = "--in-place needs a FILE";
// analyse and candidates write a report, not the text, so replacing the input with their output is
// refused.
inline constexpr const char* kInPlaceReport = "--in-place would replace the text with a report";
inline constexpr const char* kTooManyFiles = "more than one FILE given ('%s')";

// Selection problems (exit 3).
inline constexpr const char* kSelectionReversed = "selection %lld:%lld starts after its end";
// Used only when the selection is non-empty. For "--select 5:5" on a 3-byte text, CheckSelection
// prints kCaretOutside instead: "caret 5 lies beyond the end of the text (3 bytes)".
inline constexpr const char* kSelectionOutside =
    "selection %lld:%lld ends beyond the end of the text (%lld bytes)";
inline constexpr const char* kCaretOutside =
    "caret %lld lies beyond the end of the text (%lld bytes)";

// File problems (exit 1): the file's name, then the reason.
inline constexpr const char* kStdinName = "standard input";
inline constexpr const char* kStdoutName = "standard output";

// Written on standard error after the output is committed. It holds the selection the editor would
// be left with, as two numbers separated by a space, unlike the S:E form of --select.
inline constexpr const char* kShowSelection = "selection %lld %lld\n";
// N is the width of the selection that the tool set through SetSel, relative to the three-byte
// window.
inline constexpr const char* kHighlight = "highlight %lld\n";
// Used when the tool never called SetSel during Analyse.
inline constexpr const char* kNoHighlight = "highlight -\n";

}  // namespace skarvel::cli
