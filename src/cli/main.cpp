// skarvel-repair: the repair engine on files and pipes.

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/Archive.h"
#include "cli/AutoCommands.h"
#include "cli/FileIo.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/Streamed.h"
#include "recover/Recover.h"
#include "repair/Analysis.h"
#include "repair/Streaming.h"
#include "tools/ToolFrame.h"
#include "view/RepairFrame.h"

namespace skarvel::cli {
namespace {

// Whole text in memory, through the same frame, insertion rule, report and
// tool frame the editor uses; for a command RunStreamed does not carry out.
int RunInMemory(const Options& o, InputFile& in) {
    const ByteString text = in.ReadAll();
    const StartSelection start = CheckSelection(o, static_cast<Offset>(text.size()));
    if (!start.bInside) return kExitOutside;
    WatchedBuffer buffer(text, start.sel);
    SimpleModifiedFlag doc;
    ByteString result;
    switch (o.command) {
        case Command::InsertEscape:
            InsertEscape(buffer, doc, o.bHoldSelection);
            result = buffer.Text();
            break;
        case Command::Analyse:
            result = BuildAnalysisReport(buffer);
            break;
        case Command::Candidates:
            result = CandidateLines(*o.tool, buffer);
            break;
        case Command::Recover:
            RunRepairCommand(
                buffer, doc,
                [&o](const ByteString& w) { return RecoverStrippedHighBits(w, *o.encoding); },
                RepairWriteBack::SameLength, o.bHoldSelection);
            result = buffer.Text();
            break;
        default:
            if (RunRepairCommand(buffer, doc, WholeTransform(*StreamKindOf(o.command)),
                                 WriteBackOf(o.command), o.bHoldSelection) != RepairOutcome::Done) {
                // Checked above; a refusal here would mean the checks disagree.
                Complain(kSelectionOutside, static_cast<long long>(start.sel.start),
                         static_cast<long long>(start.sel.end),
                         static_cast<long long>(text.size()));
                return kExitOutside;
            }
            result = buffer.Text();
            break;
    }
    OutputFile out(OutputPath(o));
    out.Write(result.data(), result.size());
    out.Commit();
    if (o.bShowSelection) {
        const Selection sel = buffer.GetSel();
        std::fprintf(stderr, kShowSelection, static_cast<long long>(sel.start),
                     static_cast<long long>(sel.end));
    }
    return 0;
}

int Run(int argc, char** argv) {
    // Past a file size limit a write then fails with EFBIG and is reported,
    // instead of the signal ending the program with a half-written file.
    std::signal(SIGXFSZ, SIG_IGN);
    if (IsAutoCommand(argc, argv)) return RunAutoCommand(argc, argv);
    const ParseResult parsed = ParseCommandLine(argc, argv);
    if (!parsed.error.empty()) {
        Complain("%s", parsed.error.c_str());
        std::fprintf(stderr, "%s\n", kTryHelp);
        return kExitUsage;
    }
    const Options& o = parsed.options;
    if (o.bHelp) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitIo;
    }
    if (o.bVersion) {
        std::fputs(kVersion, stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitIo;
    }
    return WithIoErrors([&] {
        InputFile in(o.inPath);
        return Streams(o) ? RunStreamed(o, in) : RunInMemory(o, in);
    });
}

}  // namespace
}  // namespace skarvel::cli

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "archive") == 0)
        return skarvel::cli::RunArchive(argc, argv);
    return skarvel::cli::Run(argc, argv);
}
