/*
 * Runs the archive command, which repairs an mbox or a Maildir message by message. It first takes
 * out the archive's own options. It then chooses a per-message repair: auto, qp-decode, or a
 * whole-text command checked by the single-file parser. Batches are repaired by the first lambda
 * given to RunOrdered and written by the second, with optional report lines and progress. Maildir
 * output is built in a hidden folder and renamed into place on Commit. A stop signal only sets a
 * flag; the next write then throws Interrupted, the partial folder is removed as the stack
 * unwinds, and the signal is raised again. The plan and merge verbs print shard ranges, or join
 * the shards' outputs or reports.
 */
#include "cli/Archive.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "archive/Archive.h"
#include "archive/Report.h"
#include "cli/ArchiveMessages.h"
#include "cli/Complain.h"
#include "cli/FileIo.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "diagnose/Diagnose.h"
#include "diagnose/Undo.h"
#include "recover/Recover.h"
#include "repair/Streaming.h"

namespace skarvel::cli {

namespace {

using namespace skarvel::archive;

// Big enough that a batch outweighs the cost of handing it between threads,
// small enough that the batches in flight stay a few tens of megabytes.
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

// Every usage error complains, prints the hint to try --help, and returns the usage exit code.
int Usage(const std::string& error) {
    Complain("%s", error.c_str());
    std::fprintf(stderr, "%s\n", kArchiveTryHelp);
    return kExitUsage;
}

// Accepts only a whole, positive decimal number. For example, "8" gives 8, while "", "0", "3x" and
// "-1" all give nothing.
std::optional<unsigned> ParseCount(std::string_view s) {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || n == 0) return {};
    return n;
}

// The rest field holds options that are passed on to the single-file parser. The positional field
// holds the verb and the file names in their given order.
struct ArchiveArgs {
    std::string output;
    std::string report;
    unsigned threads = 0;
    std::optional<std::pair<unsigned, unsigned>> shard;  // K, N
    unsigned shards = 0;                                 // plan
    bool bQuiet = false;
    std::vector<std::string> rest;  // everything else, for the command's own parser
    std::vector<std::string> positional;
};

// Takes the archive's own options out; the command and its options are
// checked by the parser of the single-file commands.
std::string ParseArchiveArgs(int argc, char** argv, ArchiveArgs& a) {
    // Arguments are read from argv[2] on, as the --help scan in Dispatch also does.
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the value and advances i, so that the value is never read
        // again as an option or a name. Returns false when the value is missing.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string_view v;
        if (arg == "-o" || arg == "--report" || arg == "-j" || arg == "--shard" ||
            arg == "--shards") {
            if (!value(v)) return Format(kMissingValue, arg);
            if (arg == "-o") {
                a.output = v;
            } else if (arg == "--report") {
                a.report = v;
            } else if (arg == "-j") {
                const auto n = ParseCount(v);
                if (!n) return Format(kArchiveBadJobs, v);
                a.threads = *n;
            } else if (arg == "--shards") {
                const auto n = ParseCount(v);
                if (!n) return Format(kArchiveBadShards, v);
                a.shards = *n;
            } else {
                // Reads the form "K/N". For example, "2/5" gives (2, 5). A value of "5" fails
                // because it has no slash, "6/5" fails because K > N, and "0/5" fails in
                // ParseCount.
                const auto slash = v.find('/');
                const auto k = ParseCount(v.substr(0, slash));
                const auto n = slash == v.npos ? std::nullopt : ParseCount(v.substr(slash + 1));
                if (!k || !n || *k > *n) return Format(kArchiveBadShard, v);
                a.shard = std::pair{*k, *n};
            }
        } else if (arg == "--quiet") {
            a.bQuiet = true;
        } else if (arg == "--encoding" || arg == "--tool" || arg == "--caret" ||
                   arg == "--select") {
            // These single-file options take a value. Both are forwarded together, so the value is
            // not mistaken for a file name.
            a.rest.emplace_back(arg);
            if (!value(v)) return Format(kMissingValue, arg);
            a.rest.emplace_back(v);
        } else if (arg.size() > 1 && arg.front() == '-') {
            a.rest.emplace_back(arg);
        } else {
            a.positional.emplace_back(arg);
        }
    }
    return {};
}

// Automatic repair judges each message on its own and names its steps.
// The name auto and the qp-decode command give the step that undoes
// quoted-printable.
constexpr const char* kQpDecodeStep = "qp-decode";

// A message whose repair would undo an encoding it declares stays as it is;
// other repairs in a quoted-printable part work on text it carries as it is.
void AutoRepair(std::string_view m, MessageResult& r) {
    // Only the first diagnosis is used. The message stays as it is when that diagnosis has no
    // steps or leaves the bytes unchanged.
    const std::vector<Diagnosis> found = Diagnose(ByteString(m), 1);
    const Diagnosis& best = found.front();
    if (best.steps.empty() || best.result == m) {
        r = {};
        return;
    }
    // A repair that undoes an encoding the message declares leaves the message untouched but notes
    // why in the report.
    if (UndoesDeclaredEncoding(m, best)) {
        r = {};
        r.note = kArchiveKeptDeclared;
        return;
    }
    r.changed = true;
    r.bytes = best.result;
    r.steps.clear();
    for (const skarvel::RepairStep& step : best.steps) {
        r.steps.push_back(
            {step.name, static_cast<std::size_t>(step.begin), static_cast<std::size_t>(step.end)});
    }
    // The count is the total length of the changed ranges. For example, [3, 7) and [10, 12) give
    // 6.
    r.bytesChanged = 0;
    for (const auto& [begin, end] : best.changed) r.bytesChanged += end - begin;
}

void QpDecodeRepair(std::string_view m, MessageResult& r) {
    r.bytes = diagnose::QpDecode(m);
    DescribeWholeChange(kQpDecodeStep, m, r);
}

// The per-message form of a whole-text command.
MessageRepair RepairFor(const Options& o, std::string name) {
    // Stream commands run their chunk transform over the whole message at once.
    if (const auto kind = StreamKindOf(o.command)) {
        return [kind = *kind, name](std::string_view m, MessageResult& r) {
            // A byte map holds no state from one text to the next, and making
            // one costs more than mapping a short message: one per thread.
            thread_local std::unique_ptr<ChunkTransform> map;
            thread_local StreamRepair mapKind;
            // The transform cached for this thread is rebuilt only when it is missing or of
            // another kind.
            if (!map || mapKind != kind) {
                map = MakeChunkTransform(kind);
                mapKind = kind;
            }
            // A byte map keeps the length of the text, so the message is copied and mapped in
            // place.
            if (map->MapsBytes()) {
                r.bytes.assign(m);
                auto* bytes = reinterpret_cast<unsigned char*>(r.bytes.data());
                map->Feed(bytes, r.bytes.size(), bytes);
            } else {
                // Any other transform gets a fresh instance for each message. The output buffer,
                // also kept per thread, is grown to hold the most that Feed and Finish can write
                // by MaxOutput.
                const auto t = MakeChunkTransform(kind);
                thread_local std::vector<unsigned char> out;
                const std::size_t room =
                    ChunkTransform::MaxOutput(m.size()) + ChunkTransform::MaxOutput(0);
                if (out.size() < room) out.resize(room);
                std::size_t n =
                    t->Feed(reinterpret_cast<const unsigned char*>(m.data()), m.size(), out.data());
                n += t->Finish(out.data() + n);
                r.bytes.assign(reinterpret_cast<const char*>(out.data()), n);
            }
            DescribeWholeChange(name, m, r);
        };
    }
    // Any other command reaching here is Recover, since IsWholeTextCommand admits only it besides
    // the stream kinds.
    const StrippedEncoding encoding = *o.encoding;
    return [encoding, name](std::string_view m, MessageResult& r) {
        r.bytes = RecoverStrippedHighBits(ByteString(m), encoding);
        DescribeWholeChange(name, m, r);
    };
}

bool IsWholeTextCommand(const Options& o) {
    return StreamKindOf(o.command).has_value() || o.command == Command::Recover;
}

// --- Maildir output -------------------------------------------------------

volatile std::sig_atomic_t g_stopSignal = 0;

// Only records the signal. Work stops at the next Write, Adopt or Commit, each of which throws
// Interrupted.
extern "C" void NoteStopSignal(int sig) { g_stopSignal = sig; }

struct Interrupted {};

// A callback for nftw. FTW_DEPTH makes files go before their folder. Returning 0 keeps the walk
// going past a failed removal.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// A Maildir written into a hidden folder beside OUTPUT and renamed to OUTPUT
// once every file is on disk.
class MaildirOutput {
public:
    // Trailing slashes are dropped first. For example, "mail/out/" gives the temporary folder
    // "mail/.out.partial-<pid>", which lies in the same parent so that the final rename stays
    // within one folder.
    explicit MaildirOutput(const std::string& path) : m_path(path) {
        while (m_path.size() > 1 && m_path.back() == '/') m_path.pop_back();
        const auto slash = m_path.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : m_path.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
        m_temp = dir + "." + base + ".partial-" + std::to_string(::getpid());
        // mkdir fails on an existing name, so a folder left over from another process with the
        // same pid is never reused.
        if (::mkdir(m_temp.c_str(), 0700) != 0) throw FileFailure{m_temp, errno};
        for (const char* sub : {"/cur", "/new", "/tmp"}) {
            // When a subfolder fails, what was already made is removed before the error is thrown.
            if (::mkdir((m_temp + sub).c_str(), 0700) != 0) {
                const int err = errno;
                Remove();
                throw FileFailure{m_temp + sub, err};
            }
        }
        // Handlers are installed only for signals that are not ignored, so a run started with a
        // signal ignored keeps ignoring it.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            struct sigaction action {};
            action.sa_handler = NoteStopSignal;
            sigemptyset(&action.sa_mask);
            struct sigaction old {};
            if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
                ::sigaction(sig, &action, nullptr);
            }
        }
    }
    ~MaildirOutput() { Remove(); }

    // O_EXCL refuses a file name that already exists. Errors name the final path, not the
    // temporary one.
    void Write(const std::string& file, const Batch& b, std::span<const Piece> pieces) {
        if (g_stopSignal) throw Interrupted{};
        const std::string path = m_temp + "/" + file;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw FileFailure{m_path + "/" + file, errno};
        for (const Piece& p : pieces) {
            const std::string_view bytes = b.Bytes(p);
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
                // Writes interrupted by a signal are retried, and a short write continues from
                // where it stopped.
                if (k < 0 && errno == EINTR) continue;
                if (k < 0) {
                    const int err = errno;
                    ::close(fd);
                    throw FileFailure{m_path + "/" + file, err};
                }
                done += static_cast<std::size_t>(k);
            }
        }
        if (::close(fd) != 0) throw FileFailure{m_path + "/" + file, errno};
    }

    // The file `source` as `file`: linked when the file system allows, else copied.
    void Adopt(const std::string& file, const std::string& source) {
        if (g_stopSignal) throw Interrupted{};
        // Only the cross-device, not-permitted and too-many-links failures fall back to a copy.
        // The copy reads the whole source file into memory.
        if (::link(source.c_str(), (m_temp + "/" + file).c_str()) == 0) return;
        if (errno != EXDEV && errno != EPERM && errno != EMLINK) {
            throw FileFailure{m_path + "/" + file, errno};
        }
        Batch b;
        InputFile in(source);
        b.data = in.ReadAll();
        const Piece whole{false, 0, b.data.size()};
        Write(file, b, std::span<const Piece>(&whole, 1));
    }

    // syncfs puts the files on disk before the folder appears under its final name. Clearing
    // m_temp afterwards keeps the destructor from removing the renamed result.
    void Commit() {
        if (g_stopSignal) throw Interrupted{};
        const int fd = ::open(m_temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
        // rename() takes the place of an empty folder and refuses a full one.
        if (::rename(m_temp.c_str(), m_path.c_str()) != 0) throw FileFailure{m_path, errno};
        m_temp.clear();
    }

private:
    void Remove() {
        // FTW_PHYS removes symbolic links themselves and never follows them.
        if (!m_temp.empty()) ::nftw(m_temp.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        m_temp.clear();
    }
    std::string m_path;
    std::string m_temp;
};

// An empty folder is removed here as a side effect, so that rename can take its place. Returns
// false for a file, for a folder with contents, or for a failing stat other than ENOENT.
bool IsEmptyOrMissingDir(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return false;
    return ::rmdir(path.c_str()) == 0 || errno == ENOENT;  // rename needs it gone or empty
}

// --- Runs -----------------------------------------------------------------

class Progress {
public:
    // The progress line is shown only when not quiet and when stderr is a terminal. The summary is
    // printed unless quiet.
    Progress(bool bQuiet, std::uint64_t total, unsigned threads)
        : m_bShow(!bQuiet && ::isatty(2)),
          m_bQuiet(bQuiet),
          m_total(total),
          m_threads(threads),
          m_start(Clock::now()),
          m_last(m_start) {}

    // Totals grow with every batch, but the line is redrawn at most every 200 ms. A share appears
    // only when the total is known; for example, 50 MB read of 200 MB shows " (25%)".
    void Add(const BatchStats& s) {
        m_sum.messages += s.messages;
        m_sum.changed += s.changed;
        m_sum.bytesChanged += s.bytesChanged;
        m_sum.inputBytes += s.inputBytes;
        const auto now = Clock::now();
        if (!m_bShow || now - m_last < std::chrono::milliseconds(200)) return;
        m_last = now;
        char share[32] = "";
        if (m_total > 0) {
            std::snprintf(share, sizeof share, " (%d%%)",
                          static_cast<int>(100.0 * m_sum.inputBytes / m_total));
        }
        std::fprintf(stderr, kArchiveProgress, static_cast<unsigned long long>(m_sum.messages),
                     static_cast<unsigned long long>(m_sum.changed), m_sum.inputBytes / 1e6, share);
        std::fflush(stderr);
    }

    void Summary() {
        if (m_bQuiet) return;
        // Erases the progress line before the summary replaces it.
        if (m_bShow) std::fputs("\r\033[K", stderr);
        const double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        const double mb = m_sum.inputBytes / 1e6;
        std::fprintf(stderr, "%s: ", kProgram);
        std::fprintf(stderr, kArchiveSummary, static_cast<unsigned long long>(m_sum.messages),
                     static_cast<unsigned long long>(m_sum.changed),
                     static_cast<unsigned long long>(m_sum.bytesChanged), mb, seconds,
                     seconds > 0 ? mb / seconds : 0.0, m_threads);
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_bShow;
    bool m_bQuiet;
    std::uint64_t m_total;
    unsigned m_threads;
    BatchStats m_sum;
    Clock::time_point m_start;
    Clock::time_point m_last;
};

// hardware_concurrency may return 0, so at least one thread is used.
unsigned ThreadsOf(const ArchiveArgs& a) {
    if (a.threads > 0) return a.threads;
    return std::max(1u, std::thread::hardware_concurrency());
}

struct OpenInput {
    int fd = 0;
    bool bOwned = false;
    bool bRegular = false;
    std::uint64_t size = 0;
    std::string name;
    // Only a descriptor this code opened is closed, so stdin's fd 0 stays open.
    ~OpenInput() {
        if (bOwned) ::close(fd);
    }
};

// The path "-" reads fd 0. A folder here is one that IsMaildir rejected, so it is reported as not
// a Maildir. Size and sequential read advice apply only to regular files.
void Open(const std::string& path, OpenInput& in) {
    in.name = path == "-" ? kStdinName : path;
    if (path != "-") {
        in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (in.fd < 0) throw FileFailure{path, errno};
        in.bOwned = true;
    }
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) throw FileFailure{in.name, errno};
    if (S_ISDIR(st.st_mode)) throw FormatFailure{FormatProblem::NotMaildir, in.name};
    in.bRegular = S_ISREG(st.st_mode);
    in.size = in.bRegular ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (in.bRegular) ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int RunRepair(const ArchiveArgs& a, const MessageRepair& repair, const std::string& input) {
    const unsigned threads = ThreadsOf(a);
    // Allows two batches per thread plus two in flight; for example, 4 threads allow 10.
    const unsigned inFlight = 2 * threads + 2;
    std::unique_ptr<OutputFile> report;
    if (!a.report.empty()) report = std::make_unique<OutputFile>(a.report);
    auto writeReport = [&](const Batch& b) {
        if (report) report->Write(b.report.data(), b.report.size());
    };

    if (input != "-" && IsMaildir(input)) {
        // A Maildir input needs -o naming a missing or empty folder.
        if (a.output.empty()) return Usage(kArchiveMaildirNeedsOut);
        if (!IsEmptyOrMissingDir(a.output)) {
            Complain(kArchiveOutputExists, a.output.c_str());
            return kExitIo;
        }
        MaildirSource source(input, kBatchBytes);
        if (a.shard) source.KeepShard(a.shard->first, a.shard->second);
        MaildirOutput out(a.output);
        Progress progress(a.bQuiet, source.TotalBytes(), threads);
        RunOrdered(
            source, [&](Batch& b) { RepairBatch(b, ArchiveFormat::Maildir, repair); },
            [&](Batch& b) {
                for (std::size_t k = 0; k < b.files.size(); ++k)
                    out.Write(b.files[k], b, b.Output(k));
                writeReport(b);
                progress.Add(b.stats);
            },
            threads, inFlight);
        out.Commit();
        if (report) report->Commit();
        progress.Summary();
        return 0;
    }

    OpenInput in;
    Open(input, in);
    // By default the whole input is used. A shard takes range K-1 from PlanShards, since K counts
    // from 1; for example, --shard 2/4 takes ranges[1].
    std::uint64_t begin = 0;
    std::uint64_t end = UINT64_MAX;
    if (a.shard) {
        if (!in.bRegular) return Usage(kArchiveShardNeedsFile);
        const auto ranges = PlanShards(in.fd, in.name, in.size, a.shard->second);
        std::tie(begin, end) = ranges[a.shard->first - 1];
    } else if (in.bRegular) {
        end = in.size;
    }
    // A file is read in ranges on every thread; a pipe only in turn.
    std::unique_ptr<BatchSource> source;
    if (in.bRegular) {
        source = std::make_unique<RangedMboxSource>(in.fd, in.name, begin, end, kBatchBytes);
    } else {
        source = std::make_unique<MboxSource>(in.fd, in.name, begin, end, false, kBatchBytes);
    }
    OutputFile out(a.output);
    Progress progress(a.bQuiet, in.bRegular ? end - begin : 0, threads);
    std::string pending;
    RunOrdered(
        *source, [&](Batch& b) { RepairBatch(b, ArchiveFormat::Mbox, repair); },
        [&](Batch& b) {
            // Untouched messages lie side by side in the input: one write for a run of them.
            const char* runStart = nullptr;
            std::size_t runSize = 0;
            for (const Piece& p : b.pieces) {
                const std::string_view bytes = b.Bytes(p);
                if (runStart != nullptr && runStart + runSize == bytes.data()) {
                    runSize += bytes.size();
                    continue;
                }
                if (runSize > 0) out.Write(runStart, runSize);
                runStart = bytes.data();
                runSize = bytes.size();
            }
            if (runSize > 0) out.Write(runStart, runSize);
            writeReport(b);
            progress.Add(b.stats);
        },
        threads, inFlight);
    out.Commit();
    if (report) report->Commit();
    progress.Summary();
    return 0;
}

// Needs --shards and exactly one name. Prints one "K/N first end" line per shard: message
// positions for a Maildir, byte offsets for an mbox.
int RunPlan(const ArchiveArgs& a) {
    if (a.shards == 0 || a.positional.size() != 1) return Usage(kArchivePlanNeedsShards);
    if (IsMaildir(a.positional[0])) {
        // A Maildir is cut between its messages, in order.
        const MaildirSource source(a.positional[0], kBatchBytes);
        for (unsigned k = 1; k <= a.shards; ++k) {
            const auto [first, end] = MaildirSource::ShardOf(source.Messages(), k, a.shards);
            std::printf("%u/%u %zu %zu\n", k, a.shards, first, end);
        }
        return std::fflush(stdout) == 0 ? 0 : kExitIo;
    }
    OpenInput in;
    Open(a.positional[0], in);
    if (!in.bRegular) return Usage(kArchiveShardNeedsFile);
    const auto ranges = PlanShards(in.fd, in.name, in.size, a.shards);
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        std::printf("%zu/%u %llu %llu\n", k + 1, a.shards,
                    static_cast<unsigned long long>(ranges[k].first),
                    static_cast<unsigned long long>(ranges[k].second));
    }
    return std::fflush(stdout) == 0 ? 0 : kExitIo;
}

// The shards' Maildirs into one: their files are linked (or, across file
// systems, copied) into the new Maildir, so the parts stay as they were.
int MergeMaildirs(const ArchiveArgs& a) {
    // Uses the same empty-or-missing check and hidden-folder commit as a Maildir repair.
    if (!IsEmptyOrMissingDir(a.output)) {
        Complain(kArchiveOutputExists, a.output.c_str());
        return kExitIo;
    }
    MaildirOutput out(a.output);
    for (const std::string& part : a.positional) {
        const MaildirSource source(part, kBatchBytes);
        for (const std::string& file : source.Files()) out.Adopt(file, part + "/" + file);
    }
    out.Commit();
    return 0;
}

int RunMerge(const ArchiveArgs& a) {
    if (a.output.empty() == a.report.empty()) return Usage(kArchiveMergeWhat);
    if (a.positional.empty()) return Usage(kArchiveMergeInputs);
    const bool bReports = !a.report.empty();
    if (!bReports && IsMaildir(a.positional.front())) return MergeMaildirs(a);
    OutputFile out(bReports ? a.report : a.output);
    std::vector<char> buffer(std::size_t{1} << 20);
    std::uint64_t number = 0;
    std::string line;
    std::string renumbered;
    for (const std::string& part : a.positional) {
        InputFile in(part);
        if (!bReports) {
            out.CopyFrom(in);
            continue;
        }
        unsigned long long lineNo = 0;
        // A line may span two reads, so its bytes gather in line until a newline arrives. lineNo
        // counts within the part, for the complaint.
        for (;;) {
            const std::size_t k = in.Read(buffer.data(), buffer.size());
            if (k == 0) break;
            std::string_view chunk(buffer.data(), k);
            while (!chunk.empty()) {
                const auto eol = chunk.find('\n');
                line.append(chunk.substr(0, eol));
                if (eol == std::string_view::npos) break;
                chunk.remove_prefix(eol + 1);
                ++lineNo;
                renumbered.clear();
                if (!RenumberReportLine(line, ++number, renumbered)) {
                    Complain(kArchiveNotReport, part.c_str(), lineNo);
                    return kExitIo;
                }
                renumbered += '\n';
                out.Write(renumbered.data(), renumbered.size());
                line.clear();
            }
        }
        // Bytes left after the last newline form an unterminated line, which is rejected as not a
        // report line.
        if (!line.empty()) {
            Complain(kArchiveNotReport, part.c_str(), lineNo + 1);
            return kExitIo;
        }
    }
    out.Commit();
    return 0;
}

int Dispatch(int argc, char** argv) {
    // --help anywhere wins before any option is checked.
    if (std::any_of(argv + 2, argv + argc,
                    [](const char* a) { return std::strcmp(a, "--help") == 0; })) {
        std::fputs(kArchiveUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitIo;
    }
    ArchiveArgs a;
    if (const std::string error = ParseArchiveArgs(argc, argv, a); !error.empty()) {
        return Usage(error);
    }
    if (a.positional.empty()) return Usage(kArchiveNoCommand);
    const std::string first = a.positional.front();
    if (first == "plan" || first == "merge") {
        a.positional.erase(a.positional.begin());
        return first == "plan" ? RunPlan(a) : RunMerge(a);
    }
    // One name alone is the archive, repaired by auto; two are COMMAND INPUT.
    if (a.positional.size() > 2) return Usage(kArchiveNoCommand);
    // For example, "box.mbox" alone is repaired by auto, while "recover box.mbox" runs recover on
    // it.
    const std::string verb = a.positional.size() == 1 ? "auto" : first;
    const std::string& input = a.positional.back();
    if (verb == "auto" || verb == "qp-decode") {
        // auto and qp-decode accept no forwarded single-file options.
        if (!a.rest.empty()) return Usage(Format(kUnknownOption, a.rest.front()));
        return RunRepair(a, verb == "auto" ? MessageRepair(AutoRepair) : QpDecodeRepair, input);
    }
    // The command with its options, as the single-file parser reads them.
    std::vector<std::string> args{argv[0], verb};
    args.insert(args.end(), a.rest.begin(), a.rest.end());
    args.push_back(input);
    std::vector<char*> view;
    // The pointers point into the strings in args, which outlive the parse.
    for (std::string& s : args) view.push_back(s.data());
    const ParseResult parsed = ParseCommandLine(static_cast<int>(view.size()), view.data());
    if (!parsed.error.empty()) return Usage(parsed.error);
    const Options& o = parsed.options;
    if (!IsWholeTextCommand(o)) return Usage(Format(kArchiveNotWhole, verb));
    // Carets, selections, showing the selection and in-place editing have no meaning for each
    // message in an archive, so they are refused.
    if (o.caret || o.select || o.bShowSelection || o.bInPlace || !o.bHoldSelection) {
        return Usage(kArchiveNoSelection);
    }
    return RunRepair(a, RepairFor(o, verb), input);
}

}  // namespace

int RunArchive(int argc, char** argv) {
    // With SIGXFSZ ignored, passing the file-size limit makes the write fail with an error that is
    // reported, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return Dispatch(argc, argv);
    } catch (const FileFailure& e) {
        Complain("%s: %s", e.name.c_str(), std::strerror(e.err));
    } catch (const IoError& e) {
        Complain("%s: %s", e.name.c_str(), std::strerror(e.err));
    } catch (const FormatFailure& e) {
        Complain(e.problem == FormatProblem::NotMbox ? kArchiveNotMbox : kArchiveNotMaildir,
                 e.name.c_str());
    } catch (const Interrupted&) {
        // The partial Maildir has already been removed as the stack unwound. The default action is
        // restored and the signal raised again, so the process ends as that signal would end it.
        Complain("%s", kArchiveInterrupted);
        const int sig = g_stopSignal;
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    } catch (const std::bad_alloc&) {
        Complain("%s", std::strerror(ENOMEM));
    }
    // Every caught failure ends with the I/O exit code.
    return kExitIo;
}

}  // namespace skarvel::cli
