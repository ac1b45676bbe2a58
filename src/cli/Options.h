#pragma once
// skarvel-repair's command line.

#include <optional>
#include <string>

#include "recover/Recover.h"
#include "repair/Candidates.h"
#include "repair/Streaming.h"
#include "base/EditBuffer.h"

namespace skarvel::cli {

enum class Command {
    HexToChar,
    Jis,
    HighBitSet,
    HighBitClear,
    HighBitToggle,
    Rot13,
    InsertEscape,
    Analyse,
    Candidates,
    Recover,
};

struct Options {
    Command command = Command::Rot13;
    std::optional<ToolKind> tool;
    std::optional<StrippedEncoding> encoding;  // recover only
    bool bExplain = false;                     // recover only
    std::optional<Offset> caret;
    // As given: start may exceed end, which is reported against the text.
    std::optional<Selection> select;
    bool bHoldSelection = true;
    bool bShowSelection = false;
    std::string inPath;  // empty: standard input
    std::string outPath;
    bool bInPlace = false;
    bool bHelp = false;
    bool bVersion = false;
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty: a usage error
};

ParseResult ParseCommandLine(int argc, char** argv);

// The streaming form of a whole-text repair command; nothing for the others.
std::optional<StreamRepair> StreamKindOf(Command command);

}  // namespace skarvel::cli
