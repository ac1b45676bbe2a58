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
#include "recover/Recover.h"
#include "repair/Analysis.h"
#include "repair/Streaming.h"
#include "tools/ToolFrame.h"
#include "view/RepairFrame.h"

namespace skarvel::cli {
namespace {

constexpr int kExitIo = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutside = 3;

// Large enough that syscalls cost little next to the transform, small enough
// to stay in the cache between reading and writing.
constexpr std::size_t kChunk = std::size_t{1} << 18;

template <typename... Args>
void Complain(const char* pattern, Args... args) {
    std::fprintf(stderr, "%s: ", kProgram);
    std::fprintf(stderr, pattern, args...);
    std::fputc('\n', stderr);
}

// The selection the command starts from, or a one-line complaint when it does
// not lie inside a text of `length` bytes.
struct StartSelection {
    Selection sel;
    bool bInside = true;
};

StartSelection CheckSelection(const Options& o, Offset length) {
    StartSelection r;
    if (o.select) {
        r.sel = *o.select;
        const auto s = static_cast<long long>(r.sel.start);
        const auto e = static_cast<long long>(r.sel.end);
        if (r.sel.start > r.sel.end) {
            Complain(kSelectionReversed, s, e);
            r.bInside = false;
        } else if (r.sel.end > length) {
            if (s == e) {
                Complain(kCaretOutside, s, static_cast<long long>(length));
            } else {
                Complain(kSelectionOutside, s, e, static_cast<long long>(length));
            }
            r.bInside = false;
        }
    } else {
        const Offset k = o.caret.value_or(0);
        r.sel = {k, k};
        if (k > length) {
            Complain(kCaretOutside, static_cast<long long>(k), static_cast<long long>(length));
            r.bInside = false;
        }
    }
    return r;
}

// Records what the tool frame shows, so it can be printed field by field.
class RecordedFields : public ToolFields {
public:
    void SetFieldText(int k, const ByteString& bytes) override { m_text[k - 1] = bytes; }
    void EnableField(int, bool) override {}
    bool IsWindowEnabled() const override { return true; }
    void ParkFocus() override {}
    std::array<ByteString, kMaxCandidates> m_text;
};

// Tells whether the frame touched the selection: it leaves it alone only when
// it found nothing to analyse.
class WatchedBuffer : public MemoryEditBuffer {
public:
    using MemoryEditBuffer::MemoryEditBuffer;
    void SetSel(Offset start, Offset end, bool bNoScroll = false) override {
        m_bSelectionSet = true;
        MemoryEditBuffer::SetSel(start, end, bNoScroll);
    }
    bool m_bSelectionSet = false;
};

ByteString CandidateLines(ToolKind kind, WatchedBuffer& buffer) {
    RecordedFields fields;
    ToolFrame frame(kind, buffer, fields);
    buffer.m_bSelectionSet = false;
    frame.Analyse();
    ByteString out;
    char line[64];
    for (int k = 1; k <= CandidateCount(kind); ++k) {
        out += std::to_string(kFirstCandidateField + k - 1);
        const ByteString& c = fields.m_text[k - 1];
        if (c.empty()) out += " -";
        for (unsigned char b : c) {
            std::snprintf(line, sizeof line, " %02X", b);
            out += line;
        }
        out += '\n';
    }
    if (buffer.m_bSelectionSet) {
        const Selection sel = buffer.GetSel();
        std::snprintf(line, sizeof line, kHighlight, static_cast<long long>(sel.end - sel.start));
        out += line;
    } else {
        out += kNoHighlight;
    }
    return out;
}

RepairWriteBack WriteBackOf(Command c) {
    return c == Command::HexToChar || c == Command::Jis ? RepairWriteBack::Resized
                                                        : RepairWriteBack::SameLength;
}

const std::string& OutputPath(const Options& o) { return o.bInPlace ? o.inPath : o.outPath; }

// Whole text in memory, through the same frame, insertion rule, report and
// tool frame the editor uses.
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

// A whole-text repair in pieces: the result bytes do not depend on where the
// caret stands, which only has to lie inside the text.
// Whether the caret lies inside the text; from a pipe, reads into `head` what
// has to be read before the caret can be trusted.
bool CaretInsideStream(const Options& o, InputFile& in, std::vector<unsigned char>& input,
                       ByteString& head) {
    const Offset caret = o.caret.value_or(0);
    if (in.KnownSize()) return CheckSelection(o, *in.KnownSize()).bInside;
    if (caret > 0) {
        while (static_cast<Offset>(head.size()) < caret) {
            const std::size_t k = in.Read(input.data(), kChunk);
            if (k == 0) break;
            head.append(reinterpret_cast<const char*>(input.data()), k);
        }
        return CheckSelection(o, static_cast<Offset>(head.size())).bInside;
    }
    return true;
}

int RunStreaming(const Options& o, StreamRepair kind, InputFile& in) {
    std::vector<unsigned char> input(kChunk);
    ByteString head;
    if (!CaretInsideStream(o, in, input, head)) return kExitOutside;
    OutputFile out(OutputPath(o));
    auto t = MakeChunkTransform(kind);
    std::vector<unsigned char> output(t->MapsBytes() ? 0 : ChunkTransform::MaxOutput(kChunk));
    auto feed = [&](const unsigned char* data, std::size_t n) {
        if (t->MapsBytes()) {
            unsigned char* inPlace = const_cast<unsigned char*>(data);
            t->Feed(data, n, inPlace);
            out.Write(inPlace, n);
        } else {
            out.Write(output.data(), t->Feed(data, n, output.data()));
        }
    };
    for (std::size_t at = 0; at < head.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, head.size() - at);
        std::memcpy(input.data(), head.data() + at, n);
        feed(input.data(), n);
    }
    ByteString().swap(head);
    for (;;) {
        const std::size_t k = in.Read(input.data(), kChunk);
        if (k == 0) break;
        feed(input.data(), k);
    }
    unsigned char tail[ChunkTransform::MaxOutput(0)];
    out.Write(tail, t->Finish(tail));
    out.Commit();
    return 0;
}

// Recovery of stripped high bits over the whole text, in pieces: the engine
// holds back only the bytes whose reading is not yet settled.
int RunRecoverStreaming(const Options& o, InputFile& in) {
    std::vector<unsigned char> input(kChunk);
    ByteString head;
    if (!CaretInsideStream(o, in, input, head)) return kExitOutside;
    OutputFile out(OutputPath(o));
    StrippedTextRecoverer recoverer(*o.encoding);
    ByteString settled;
    auto flush = [&] {
        out.Write(settled.data(), settled.size());
        settled.clear();
    };
    recoverer.Feed(head, settled);
    ByteString().swap(head);
    flush();
    for (;;) {
        const std::size_t k = in.Read(input.data(), kChunk);
        if (k == 0) break;
        recoverer.Feed(std::string_view(reinterpret_cast<const char*>(input.data()), k), settled);
        flush();
    }
    recoverer.Finish(settled);
    flush();
    out.Commit();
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
    try {
        InputFile in(o.inPath);
        const auto kind = StreamKindOf(o.command);
        if (kind && !o.select && !o.bShowSelection) return RunStreaming(o, *kind, in);
        if (o.command == Command::Recover && !o.select && !o.bShowSelection) {
            return RunRecoverStreaming(o, in);
        }
        return RunInMemory(o, in);
    } catch (const IoError& e) {
        Complain("%s: %s", e.name.c_str(), std::strerror(e.err));
        return kExitIo;
    } catch (const std::bad_alloc&) {
        Complain("%s", std::strerror(ENOMEM));
        return kExitIo;
    }
}

}  // namespace
}  // namespace skarvel::cli

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "archive") == 0)
        return skarvel::cli::RunArchive(argc, argv);
    return skarvel::cli::Run(argc, argv);
}
