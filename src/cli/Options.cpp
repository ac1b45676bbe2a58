/*
 * Turns argv into Options in one pass. Arguments starting with a dash are options until "--". The
 * first other word is the command, looked up in kCommands; the second is the input file, and a
 * third is an error. After the loop, --help and --version return at once, and the remaining checks
 * refuse options that do not belong to the command or to each other. StreamKindOf maps each
 * whole-text repair command to its streaming repair.
 */
#include "cli/Options.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "cli/Complain.h"
#include "cli/Messages.h"

namespace skarvel::cli {

namespace {

struct CommandName {
    std::string_view name;
    Command command;
};

// Only these names are accepted by ParseCommandLine; any other first word is reported as an
// unknown command.
constexpr CommandName kCommands[] = {
    {"hex-to-char", Command::HexToChar},         {"jis", Command::Jis},
    {"high-bit-set", Command::HighBitSet},       {"high-bit-clear", Command::HighBitClear},
    {"high-bit-toggle", Command::HighBitToggle}, {"rot13", Command::Rot13},
    {"insert-escape", Command::InsertEscape},    {"analyse", Command::Analyse},
    {"candidates", Command::Candidates},         {"recover", Command::Recover},
};

// A plain decimal without sign, so "-1" or "3x" are refused rather than read
// as something the user did not write.
std::optional<Offset> ParseOffset(std::string_view s) {
    Offset value = 0;
    // std::from_chars already refuses a leading '+', but it would read "-1" into a signed Offset,
    // so both signs are rejected here.
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses "3x", which from_chars would otherwise read as 3 and stop. An
    // out-of-range value fails through ec.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<ToolKind> ParseTool(std::string_view s) {
    if (s == "sjis") return ToolKind::Sjis;
    if (s == "euc") return ToolKind::Euc;
    if (s == "general") return ToolKind::General;
    return std::nullopt;
}

std::optional<StrippedEncoding> ParseEncoding(std::string_view s) {
    if (const StrippedEncodingInfo* info = FindStrippedEncoding(s)) return info->id;
    return std::nullopt;
}

}  // namespace

ParseResult ParseCommandLine(int argc, char** argv) {
    ParseResult r;
    Options& o = r.options;
    // The lambda stores the message and returns a copy of r, so the partly filled options travel
    // back with the error. The caller looks only at error.
    auto fail = [&r](std::string message) {
        r.error = std::move(message);
        return r;
    };
    bool bCommand = false;
    bool bFile = false;
    bool bOptionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Advances the loop's own i, so a value is never parsed as an option or a command. It is
        // taken verbatim even when it starts with a dash: "-o -x" writes to a file named "-x". It
        // returns false when the option is the last argument.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string_view v;
        // A lone "-" has size 1, so it reaches the command or file branches below. Options may
        // come before or after the command.
        if (!bOptionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (arg == "--") {
                bOptionsEnded = true;
            } else if (arg == "--help" || arg == "-h") {
                o.bHelp = true;
            } else if (arg == "--version") {
                o.bVersion = true;
            } else if (arg == "--no-hold") {
                o.bHoldSelection = false;
            } else if (arg == "--show-selection") {
                o.bShowSelection = true;
            } else if (arg == "--in-place") {
                o.bInPlace = true;
            } else if (arg == "--caret") {
                if (!value(v)) return fail(Format(kMissingValue, arg));
                const auto k = ParseOffset(v);
                if (!k) return fail(Format(kBadOffset, v));
                // When an option repeats, the last value wins; this holds for --caret, --select,
                // --tool, --encoding and -o.
                o.caret = *k;
            } else if (arg == "--select") {
                if (!value(v)) return fail(Format(kMissingValue, arg));
                // With no colon, the start is parsed from the whole value and the end stays empty,
                // so the selection is refused. "9:5" passes here.
                const auto colon = v.find(':');
                const auto s = ParseOffset(v.substr(0, colon));
                const auto e = colon == v.npos ? std::nullopt : ParseOffset(v.substr(colon + 1));
                if (!s || !e) return fail(Format(kBadSelection, v));
                o.select = Selection{*s, *e};
            } else if (arg == "--tool") {
                if (!value(v)) return fail(Format(kMissingValue, arg));
                o.tool = ParseTool(v);
                if (!o.tool) return fail(Format(kBadTool, v));
            } else if (arg == "--explain") {
                o.bExplain = true;
            } else if (arg == "--encoding") {
                if (!value(v)) return fail(Format(kMissingValue, arg));
                o.encoding = ParseEncoding(v);
                if (!o.encoding) return fail(Format(kBadEncoding, v));
            } else if (arg == "-o") {
                if (!value(v)) return fail(Format(kMissingValue, arg));
                o.outPath = v;
            } else {
                return fail(Format(kUnknownOption, arg));
            }
        } else if (!bCommand) {
            bCommand = true;
            bool bKnown = false;
            // The scan continues after a match, but the names are distinct, so at most one entry
            // matches.
            for (const CommandName& c : kCommands) {
                if (c.name == arg) {
                    o.command = c.command;
                    bKnown = true;
                }
            }
            // A FILE written before the command is taken as the command and reported as unknown.
            if (!bKnown) return fail(Format(kUnknownCommand, arg));
        } else if (!bFile) {
            bFile = true;
            // An empty path is what InputFile reads as standard input. A second "-" counts as a
            // second FILE.
            o.inPath = arg == "-" ? "" : std::string(arg);
        } else {
            return fail(Format(kTooManyFiles, arg));
        }
    }
    // Errors met during the loop, such as an unknown option, still win over --help. Past the loop,
    // help and version skip every cross-check.
    if (o.bHelp || o.bVersion) return r;
    if (!bCommand) return fail(kNoCommand);
    if (o.command == Command::Candidates && !o.tool) return fail(kToolMissing);
    if (o.command != Command::Candidates && o.tool) return fail(kToolNotHere);
    if (o.command == Command::Recover && !o.encoding) return fail(kEncodingMissing);
    if (o.command != Command::Recover && o.encoding) return fail(kEncodingNotHere);
    if (o.bExplain && o.command != Command::Recover) return fail(kExplainNotHere);
    if (o.bExplain && (o.select || o.bShowSelection)) return fail(kExplainWholeText);
    if (o.caret && o.select) return fail(kCaretAndSelect);
    // Checked before kInPlaceNeedsFile, so "--in-place -o X" with no FILE reports the conflict
    // first.
    if (o.bInPlace && !o.outPath.empty()) return fail(kOutTwice);
    if (o.bInPlace && o.inPath.empty()) return fail(kInPlaceNeedsFile);
    if (o.bInPlace && (o.command == Command::Analyse || o.command == Command::Candidates)) {
        return fail(kInPlaceReport);
    }
    return r;
}

// Repair in Streamed.cpp dereferences this result for every command it handles other than recover.
// A new whole-text repair command therefore needs a case here.
std::optional<StreamRepair> StreamKindOf(Command command) {
    switch (command) {
        case Command::HexToChar:
            return StreamRepair::HexToChar;
        case Command::Jis:
            return StreamRepair::RepairJis;
        case Command::HighBitSet:
            return StreamRepair::SetHighBit;
        case Command::HighBitClear:
            return StreamRepair::ClearHighBit;
        case Command::HighBitToggle:
            return StreamRepair::ToggleHighBit;
        case Command::Rot13:
            return StreamRepair::Rot13;
        default:
            return std::nullopt;
    }
}

}  // namespace skarvel::cli
