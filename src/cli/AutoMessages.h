/*
 * The texts printed by the auto, qp-decode and unmojibake commands. The entries containing %s,
 * %lld, %.2f or other conversions are printf-style patterns, and their arguments must match in
 * number and type.
 */
#pragma once
// The texts of skarvel-repair's automatic repair commands.

namespace skarvel::cli {

inline constexpr const char* kNoDamage = "no damage found\n";
inline constexpr const char* kKeptDeclared =
    "kept as it was: the repair would have decoded a part the message declares "
    "quoted-printable or base64\n";
// name, first byte, end (exclusive), confidence
inline constexpr const char* kStepLine = "%s %lld-%lld (confidence %.2f)\n";
// The list in parentheses is fixed text that describes the accepted --as tables; it is not
// produced from the lookup.
inline constexpr const char* kBadTable =
    "unknown table '%s' (windows-1252, iso-8859-1, iso-8859-2, windows-1250, windows-1251, "
    "windows-1257, macroman, cp437, cp850, shift_jis, gbk)";
inline constexpr const char* kBadSource =
    "unknown encoding '%s' (utf-8, shift_jis, euc-jp, iso-2022-jp)";
inline constexpr const char* kBadTimes = "--times takes 1 or 2, not '%s'";
inline constexpr const char* kUnmojibakeNeeds = "unmojibake needs --from E and --as W";
inline constexpr const char* kNotForCommand = "option '%s' does not belong to this command";
// The arguments are the kept-line count as a long long, the --from name and the table's name.
inline constexpr const char* kLinesKept =
    "%lld lines were not %s read as %s and were kept as they are\n";

}  // namespace skarvel::cli
