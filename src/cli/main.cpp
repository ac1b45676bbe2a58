// skarvel-repair: the repair engine on files and pipes.

#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/Archive.h"
#include "cli/AutoCommands.h"
#include "cli/Complain.h"
#include "cli/FileIo.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "cli/Streamed.h"

namespace skarvel::cli {
namespace {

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
        return RunStreamed(o, in);
    });
}

}  // namespace
}  // namespace skarvel::cli

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "archive") == 0)
        return skarvel::cli::RunArchive(argc, argv);
    return skarvel::cli::Run(argc, argv);
}
