/*
 * Runs the auto, qp-decode and unmojibake commands: RunAutoCommand parses the arguments into
 * AutoOptions, checks which options fit the chosen command, and hands a Runner to WithIoErrors.
 * Runner::Run reads the input in 256 KiB reads into a pending buffer. Once that buffer holds at
 * least a batch, it cuts it at a paragraph or line boundary, repairs the piece on its own and
 * writes the result. For auto, adjacent repair steps that have the same name are merged across
 * pieces into one stderr line, kept open in m_pending and printed once a later step cannot extend
 * it. The output is committed only after the last piece.
 */
#include "cli/AutoCommands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "cli/AutoMessages.h"
#include "cli/Complain.h"
#include "cli/FileIo.h"
#include "cli/Messages.h"
#include "diagnose/Diagnose.h"
#include "diagnose/Undo.h"

namespace skarvel::cli {

namespace {

// Size of each read from the input, 256 KiB.
constexpr std::size_t kChunk = std::size_t{1} << 18;
// Text is judged a batch of whole paragraphs at a time: big enough for a
// long message, small enough that memory stays bounded at any input size.
constexpr std::size_t kBatch = std::size_t{1} << 17;
// 4 MiB: how far back from the end CutPoint searches for a blank line, and how large a buffer with
// no line end may grow before it is cut anyway.
constexpr std::size_t kLongest = std::size_t{4} << 20;

enum class AutoCommand { Auto, QpDecode, Unmojibake };

// An empty inPath reads standard input, and an empty outPath writes standard output. as is
// non-null whenever command is Unmojibake, and times is then 1 or 2; RunAutoCommand checks both
// before a Runner is built.
struct AutoOptions {
    AutoCommand command = AutoCommand::Auto;
    bool bExplain = false;
    bool bDryRun = false;
    bool bInPlace = false;
    std::string inPath;
    std::string outPath;
    std::string from;
    const diagnose::MisreadTable* as = nullptr;
    int times = 1;
};

bool IsCommandName(std::string_view a) {
    return a == "auto" || a == "qp-decode" || a == "unmojibake";
}

// The options that consume the next argument. IsAutoCommand uses this list to skip those values,
// and parsing uses it to take them; --caret, --select, --tool and --encoding are taken and then
// rejected as not belonging.
bool TakesValue(std::string_view a) {
    return a == "-o" || a == "--caret" || a == "--select" || a == "--tool" || a == "--encoding" ||
           a == "--from" || a == "--as" || a == "--times";
}

int UsageError(const char* pattern, const char* arg = "") {
    Complain(pattern, arg);
    std::fprintf(stderr, "%s\n", kTryHelp);
    return kExitUsage;
}

// Maps a lower-cased --from name to the converter name handed to DecodeStrict; the aliases
// shift_jis, sjis and cp932 share one name, and nullptr marks a name that is not supported.
const char* SourceConverter(const std::string& e) {
    if (e == "utf-8") return "UTF-8";
    if (e == "shift_jis" || e == "sjis" || e == "cp932") return "windows-31j";
    if (e == "euc-jp") return "EUC-JP";
    if (e == "iso-2022-jp") return "ISO-2022-JP";
    return nullptr;
}

// Where the text can be cut so that nothing on either side depends on the
// other: after the last blank line, else after the last line end.
std::size_t CutPoint(std::string_view buf, bool bParagraphs) {
    // The walk goes from the last newline backwards. A newline counts as ending a blank line when
    // the byte before it is also a newline, or when the two bytes before it are a newline followed
    // by a carriage return (CR LF). For "a\n\nb", i is 2, buf[1] is a newline, and the cut falls
    // at 3, giving "a\n\n" and "b".
    if (bParagraphs) {
        for (std::size_t i = buf.rfind('\n'); i != std::string_view::npos && i > 0;
             i = buf.rfind('\n', i - 1)) {
            const bool bBlank =
                buf[i - 1] == '\n' || (i >= 2 && buf[i - 1] == '\r' && buf[i - 2] == '\n');
            if (bBlank) return i + 1;
            // Stops searching once the newline lies more than kLongest bytes before the end, which
            // bounds the cost of the scan.
            if (buf.size() - i > kLongest) break;
        }
    }
    const std::size_t nl = buf.rfind('\n');
    if (nl != std::string_view::npos) return nl + 1;
    // With no line end at all, a buffer over kLongest is cut except for its last 8 bytes.
    // Otherwise the result is 0, which Run reads as no cut, and it keeps reading.
    return buf.size() > kLongest ? buf.size() - 8 : 0;
}

class Runner {
public:
    explicit Runner(const AutoOptions& o) : m_o(o) {}

    // Auto with --dry-run opens no output at all, and --in-place writes to the input's own path.
    // Commit comes after every piece is written.
    int Run() {
        InputFile in(m_o.inPath);
        std::unique_ptr<OutputFile> out;
        if (!(m_o.command == AutoCommand::Auto && m_o.bDryRun))
            out = std::make_unique<OutputFile>(m_o.bInPlace ? m_o.inPath : m_o.outPath);
        std::vector<char> chunk(kChunk);
        ByteString pending;
        // Repairs and writes the first n pending bytes. m_base advances by n, so the step offsets
        // that Process records are positions in the whole input.
        auto emit = [&](std::size_t n) {
            const ByteString result = Process(std::string_view(pending.data(), n));
            if (out) out->Write(result.data(), result.size());
            m_base += static_cast<Offset>(n);
            pending.erase(0, n);
        };
        for (;;) {
            const std::size_t k = in.Read(chunk.data(), kChunk);
            if (k == 0) break;
            pending.append(chunk.data(), k);
            // A cut is sought only once at least kBatch bytes wait, and paragraph cuts are used
            // only for auto. The other commands work line by line, so any line end is a safe cut
            // for them.
            if (pending.size() >= kBatch) {
                const std::size_t cut = CutPoint(pending, m_o.command == AutoCommand::Auto);
                if (cut > 0) emit(cut);
            }
        }
        emit(pending.size());
        if (out) out->Commit();
        Finish();
        return 0;
    }

private:
    // Turns one piece into its repaired bytes. For auto it takes the first diagnosis, and when
    // that diagnosis would undo an encoding the message declares, it returns the text unchanged.
    ByteString Process(std::string_view text) {
        switch (m_o.command) {
            case AutoCommand::QpDecode:
                return diagnose::QpDecode(text);
            case AutoCommand::Unmojibake:
                return Unmojibake(text);
            case AutoCommand::Auto:
                break;
        }
        const std::vector<Diagnosis> d = Diagnose(ByteString(text), 1);
        if (UndoesDeclaredEncoding(text, d.front())) {
            // A sound message: its parts are encoded as it says they are.
            WritePending();
            if (m_o.bExplain || m_o.bDryRun) std::fputs(kKeptDeclared, stderr);
            m_bWritten = true;
            return ByteString(text);
        }
        // A step extends the open line only when it has the same name and begins exactly where
        // that line ends. For example, an open qp step over 0-100 and a step at 0-50 in the next
        // piece (m_base 100) become one line over 0-150. The confidence shown stays the one from
        // the piece where the line began.
        for (const RepairStep& s : d.front().steps) {
            // One line for a step over neighbouring paragraphs; each line is
            // written once no later step can extend it, so memory stays flat.
            if (m_pending && m_pending->name == s.name && m_pending->end == m_base + s.begin) {
                m_pending->end = m_base + s.end;
            } else {
                WritePending();
                m_pending = RepairStep{s.name, m_base + s.begin, m_base + s.end};
                m_pendingConfidence = d.front().confidence;
            }
        }
        return d.front().result;
    }

    // Works one line at a time, line end included. Each round of Unmisread may fail, and the
    // result must also decode strictly from the --from encoding. A line that fails either test is
    // copied unchanged and counted in m_kept.
    ByteString Unmojibake(std::string_view text) {
        const char* source = SourceConverter(m_o.from);
        ByteString out;
        out.reserve(text.size());
        std::u32string scratch;
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t nl = text.find('\n', i);
            const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
            const std::string_view line = text.substr(i, end - i);
            std::optional<ByteString> r = ByteString(line);
            for (int t = 0; t < m_o.times && r; ++t) r = diagnose::Unmisread(*r, *m_o.as);
            if (r && diagnose::DecodeStrict(*r, source, scratch)) {
                out += *r;
            } else {
                out.append(line);
                ++m_kept;
            }
            i = end;
        }
        return out;
    }

    // The kept-lines count goes out first. For auto, "no damage found" is printed only if no step
    // line or kept note ever appeared; after that, the last open step is printed.
    void Finish() {
        if (m_o.command == AutoCommand::Unmojibake && m_kept > 0) {
            std::fprintf(stderr, kLinesKept, static_cast<long long>(m_kept), m_o.from.c_str(),
                         m_o.as->name);
        }
        if (m_o.command != AutoCommand::Auto) return;
        if (!m_pending && !m_bWritten && (m_o.bExplain || m_o.bDryRun))
            std::fputs(kNoDamage, stderr);
        WritePending();
    }

    void WritePending() {
        if (!m_pending) return;
        if (m_o.bExplain || m_o.bDryRun) {
            std::fprintf(stderr, kStepLine, m_pending->name.c_str(),
                         static_cast<long long>(m_pending->begin),
                         static_cast<long long>(m_pending->end), m_pendingConfidence);
        }
        m_pending.reset();
        // Set even when nothing is printed, so it records that a step was found at all.
        m_bWritten = true;
    }

    // A reference, so the options must outlive the Runner; RunAutoCommand keeps both within one
    // call.
    const AutoOptions& m_o;
    Offset m_base = 0;
    std::optional<RepairStep> m_pending;  // the step line still open to extension
    double m_pendingConfidence = 0;
    bool m_bWritten = false;
    long long m_kept = 0;
};

}  // namespace

// Finds the first argument that is not an option, skipping the values of value-taking options;
// after "--" the following argument is the candidate. A lone "-" is not an option, so it is tested
// as a name and fails.
bool IsAutoCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") return i + 1 < argc && IsCommandName(argv[i + 1]);
        if (a.size() > 1 && a.front() == '-') {
            if (TakesValue(a)) ++i;
            continue;
        }
        return IsCommandName(a);
    }
    return false;
}

// Assumes IsAutoCommand has already accepted the command line: any first positional argument other
// than auto or qp-decode is taken as unmojibake.
int RunAutoCommand(int argc, char** argv) {
    AutoOptions o;
    bool bCommand = false;
    bool bFile = false;
    bool bEnded = false;
    std::string times;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // After "--" every argument is positional, and a lone "-" is always positional (standard
        // input).
        if (!bEnded && a.size() > 1 && a.front() == '-') {
            if (a == "--") {
                bEnded = true;
            } else if (a == "--help" || a == "-h") {
                // As every other command answers it, wherever it stands.
                std::fputs(kUsage, stdout);
                return std::fflush(stdout) == 0 ? 0 : kExitIo;
            } else if (a == "--explain") {
                o.bExplain = true;
            } else if (a == "--dry-run") {
                o.bDryRun = true;
            } else if (a == "--in-place") {
                o.bInPlace = true;
            } else if (TakesValue(a)) {
                if (i + 1 >= argc) return UsageError(kMissingValue, argv[i]);
                const std::string v = argv[++i];
                if (a == "-o")
                    o.outPath = v;
                else if (a == "--from")
                    o.from = AsciiLower(v);
                else if (a == "--times")
                    times = v;
                else if (a == "--as") {
                    o.as = diagnose::FindMisreadTable(AsciiLower(v));
                    if (!o.as) return UsageError(kBadTable, v.c_str());
                } else {
                    // A value option that these commands do not use, such as --encoding, is
                    // refused only after its value has been consumed.
                    return UsageError(kNotForCommand, argv[i - 1]);
                }
            } else {
                return UsageError(kUnknownOption, argv[i]);
            }
        } else if (!bCommand) {
            bCommand = true;
            o.command = a == "auto"        ? AutoCommand::Auto
                        : a == "qp-decode" ? AutoCommand::QpDecode
                                           : AutoCommand::Unmojibake;
        } else if (!bFile) {
            bFile = true;
            o.inPath = a == "-" ? "" : std::string(a);
        } else {
            return UsageError(kTooManyFiles, argv[i]);
        }
    }
    const bool bUnmojibake = o.command == AutoCommand::Unmojibake;
    // Checked after the whole loop, so the result does not depend on the order of options and
    // command.
    if (!bUnmojibake && (!o.from.empty() || o.as || !times.empty()))
        return UsageError(kNotForCommand, !o.from.empty() ? "--from" : o.as ? "--as" : "--times");
    if (o.command != AutoCommand::Auto && (o.bExplain || o.bDryRun))
        return UsageError(kNotForCommand, o.bExplain ? "--explain" : "--dry-run");
    if (bUnmojibake) {
        if (o.from.empty() || !o.as) return UsageError(kUnmojibakeNeeds);
        if (!SourceConverter(o.from)) return UsageError(kBadSource, o.from.c_str());
        if (!times.empty()) {
            // Only "1" or "2" get past this test, so the character arithmetic on the next line
            // yields exactly 1 or 2.
            if (times != "1" && times != "2") return UsageError(kBadTimes, times.c_str());
            o.times = times[0] - '0';
        }
    }
    if (o.bInPlace && !o.outPath.empty()) return UsageError(kOutTwice);
    if (o.bInPlace && o.inPath.empty()) return UsageError(kInPlaceNeedsFile);
    if (o.bInPlace && o.bDryRun) return UsageError(kNotForCommand, "--in-place");
    // A read or write error, or running out of memory, becomes a one-line message and exit status
    // 1.
    return WithIoErrors([&] { return Runner(o).Run(); });
}

}  // namespace skarvel::cli
