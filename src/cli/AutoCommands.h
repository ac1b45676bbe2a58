#pragma once
// skarvel-repair's automatic repair and the single undo steps it is built
// from: auto, qp-decode, unmojibake. They parse their own options.

namespace skarvel::cli {

// Whether the command line names one of these commands.
bool IsAutoCommand(int argc, char** argv);
// Runs it; the exit status.
int RunAutoCommand(int argc, char** argv);

}  // namespace skarvel::cli
