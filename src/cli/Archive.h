#pragma once
// skarvel-repair archive: whole mailboxes, message by message.

namespace skarvel::cli {

// argv[1] is "archive". Returns the exit status.
int RunArchive(int argc, char** argv);

}  // namespace skarvel::cli
