/*
 * The texts that skarvel-repair's archive command prints, gathered as compile-time string
 * constants: one usage text, the usage errors, the report note, the progress line and the closing
 * summary. Entries that contain conversions such as %s, %llu, %.1f or %u are printf-style
 * patterns. Each argument must match its conversion in number and type. The others are printed as
 * they stand.
 */
#pragma once
// Every text of skarvel-repair's archive command, kept in one place.

namespace skarvel::cli {

// The raw string starts right after the opening parenthesis and ends with a line end just before
// the closing one, so it prints as complete lines with no leading blank line. The text states what
// the archive command promises about byte-for-byte output, ">" quoting, shard plans and partial
// output, so any change to that behaviour needs a matching change here.
inline constexpr const char* kArchiveUsage =
    R"(Usage: skarvel-repair archive [COMMAND [COMMAND-OPTIONS]] INPUT [-o OUTPUT]
                             [--report FILE] [-j N] [--shard K/N]
       skarvel-repair archive plan --shards N INPUT
       skarvel-repair archive merge -o OUTPUT SHARD-OUTPUT...
       skarvel-repair archive merge --report FILE SHARD-REPORT...

Repairs a mail archive message by message. INPUT is an mbox file (either
"From " line variant, LF or CR LF line ends; "-" reads standard input) or a
Maildir (a folder with cur/ and/or new/). OUTPUT has the same format; an mbox
without -o goes to standard output. A Maildir OUTPUT must not exist yet or be
an empty folder.

COMMAND is auto (the default: each message is diagnosed on its own and
repaired only where a repair is clearly more plausible than the text as it
stands) or any whole-text repair: qp-decode, hex-to-char, jis, high-bit-set,
high-bit-clear, high-bit-toggle, rot13, recover --encoding E. It sees each
message's header and body as one text; "From " lines, their ">" quoting and
the empty lines between messages are kept as they are, and a message the
command leaves alone is written back byte for byte. Where a repair makes a
line start "From " after an empty line, a ">" is put before it so the mbox
still reads back as the same messages.

Options:
  -o OUTPUT        where the repaired archive goes; it appears only once
                   complete, so an interrupted run leaves no partial OUTPUT
  --report FILE    one JSON line per message: message (number from 1),
                   offset (of its "From " line) or file (in a Maildir),
                   message_id (as it stands, or null), changed, bytes_changed,
                   steps (name, begin, end: byte ranges in the message), and
                   note where the archive layout needed a word
  -j N             repair on N threads (default: every core); the output is
                   the same for any N
  --shard K/N      repair only the K-th (1 to N) of the ranges that
                   "archive plan --shards N" prints
  --quiet          no progress line and no summary on standard error

plan prints N lines "K/N BEGIN END": byte ranges of an mbox that start where
messages start, or ranges of a Maildir's messages in order. merge joins shard
outputs (mbox files, or Maildirs into a new Maildir) or, with --report, shard
reports, numbering their messages on, in the order given.
)";

inline constexpr const char* kArchiveTryHelp = "Try 'skarvel-repair archive --help'.";
inline constexpr const char* kArchivePlanNeedsShards = "plan needs --shards N and one INPUT";
inline constexpr const char* kArchiveNoCommand = "archive needs an INPUT, after its COMMAND if any";
// The single %s takes the command name that was refused, and the list after it names the commands
// the usage text calls whole-text repairs.
inline constexpr const char* kArchiveNotWhole =
    "'%s' does not repair a whole text; archive takes auto, qp-decode, hex-to-char, jis, "
    "high-bit-set, high-bit-clear, high-bit-toggle, rot13 or recover";
inline constexpr const char* kArchiveNoSelection =
    "--caret, --select, --show-selection and --in-place do not apply to an archive";
inline constexpr const char* kArchiveBadJobs = "'%s' is not a number of threads (1 or more)";
inline constexpr const char* kArchiveBadShard = "'%s' is not a shard K/N with 1 <= K <= N";
inline constexpr const char* kArchiveBadShards = "'%s' is not a number of shards (1 or more)";
inline constexpr const char* kArchiveShardNeedsFile =
    "--shard and plan need an mbox file or a Maildir";
inline constexpr const char* kArchiveMaildirNeedsOut = "a Maildir needs -o OUTPUT";
// %s takes the OUTPUT path; an existing empty folder is still accepted, as the usage text also
// says.
inline constexpr const char* kArchiveOutputExists = "%s: already exists and is not an empty folder";
inline constexpr const char* kArchiveNotMbox =
    "%s: not an mbox (it does not start with a \"From \" line)";
inline constexpr const char* kArchiveNotMaildir = "%s: not a Maildir (no cur/ or new/ folder)";
inline constexpr const char* kArchiveMergeWhat = "merge needs -o OUTPUT or --report FILE, not both";
inline constexpr const char* kArchiveMergeInputs = "merge needs the shards' files";
// The %s takes the report file's name and %llu its line number, which must be passed as unsigned
// long long, not as a size_t or an int.
inline constexpr const char* kArchiveNotReport = "%s: line %llu is not an archive report line";
// Like the -o description in the usage text, this promises that no OUTPUT appears when a run is
// cut short.
inline constexpr const char* kArchiveInterrupted = "interrupted; no output written";

// Report notes.
inline constexpr const char* kArchiveKeptDeclared =
    "kept as it was: auto would have decoded a part the message declares quoted-printable or "
    "base64";

// The leading carriage return moves the cursor back to the start of the line, so each print
// overwrites the previous progress line on a terminal. The two counts are unsigned long long, the
// size is a double in megabytes, and the trailing %s is appended after the size.
inline constexpr const char* kArchiveProgress = "\r%llu messages, %llu changed, %.1f MB%s";
// The arguments are three unsigned long long counts (messages, changed, bytes), then three doubles
// (megabytes, seconds, throughput), then an unsigned int thread count; unlike the progress line it
// ends with a line end.
inline constexpr const char* kArchiveSummary =
    "%llu messages, %llu changed (%llu bytes); %.1f MB in %.2f s, %.1f MB/s on %u threads\n";

}  // namespace skarvel::cli
