#include "cli/Streamed.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/Messages.h"
#include "recover/Recover.h"
#include "repair/Analysis.h"
#include "repair/Streaming.h"

namespace skarvel::cli {

namespace {

// Large enough that syscalls cost little next to the transform, small enough
// to stay in the cache between reading and writing.
constexpr std::size_t kChunk = std::size_t{1} << 18;

constexpr unsigned char kEsc = 0x1B;

// Records what the tool frame shows, so it can be printed field by field.
class RecordedFields : public ToolFields {
public:
    void SetFieldText(int k, const ByteString& bytes) override { m_text[k - 1] = bytes; }
    void EnableField(int, bool) override {}
    bool IsWindowEnabled() const override { return true; }
    void ParkFocus() override {}
    std::array<ByteString, kMaxCandidates> m_text;
};

// The input, read once from its start. The caret or selection is checked
// against the text's length before anything is written: a regular file's
// length is known; from a pipe, the bytes up to the selection's end are first
// kept in an unnamed temporary file (not in memory) and then read back.
class Source {
public:
    explicit Source(InputFile& in) : m_in(in) {}
    ~Source() {
        if (m_spool) std::fclose(m_spool);
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The text's length where known; from a pipe, the number of bytes it
    // holds if fewer than `need`, else some number not below `need`.
    Offset LengthFor(Offset need) {
        if (m_in.KnownSize()) return *m_in.KnownSize();
        if (need <= 0) return 0;
        m_spool = std::tmpfile();
        if (!m_spool) throw IoError{m_in.Name(), errno};
        std::vector<unsigned char> buf(kChunk);
        while (m_nSpooled < need) {
            const std::size_t k = m_in.Read(buf.data(), kChunk);
            if (k == 0) break;
            if (std::fwrite(buf.data(), 1, k, m_spool) != k) throw IoError{m_in.Name(), errno};
            m_nSpooled += static_cast<Offset>(k);
        }
        if (std::fflush(m_spool) != 0) throw IoError{m_in.Name(), errno};
        std::rewind(m_spool);
        return m_nSpooled;
    }

    // Up to n bytes, fewer only at the end of the text.
    std::size_t Read(unsigned char* buf, std::size_t n) {
        std::size_t got = 0;
        if (m_nSpooled > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<Offset>(m_nSpooled, n));
            got = std::fread(buf, 1, want, m_spool);
            if (got != want) throw IoError{m_in.Name(), std::ferror(m_spool) ? errno : EIO};
            m_nSpooled -= static_cast<Offset>(got);
        }
        if (got < n) got += m_in.Read(buf + got, n - got);
        m_nConsumed += static_cast<Offset>(got);
        return got;
    }

    // Reads what is left, so a pipe's writer never sees its reader go early.
    void Drain(std::vector<unsigned char>& buf) {
        if (m_in.KnownSize()) return;
        while (Read(buf.data(), buf.size()) > 0) {
        }
    }
    // The bytes read so far: once drained, the text's length.
    Offset Consumed() const { return m_nConsumed; }

private:
    InputFile& m_in;
    std::FILE* m_spool = nullptr;
    Offset m_nSpooled = 0;  // spooled bytes not yet read back
    Offset m_nConsumed = 0;
};

// Standard output or the replacement file, counting what went out.
class Sink {
public:
    explicit Sink(const Options& o) : m_out(OutputPath(o)) {}
    void Write(const void* p, std::size_t n) {
        m_out.Write(p, n);
        m_nWritten += static_cast<Offset>(n);
    }
    void Commit() { m_out.Commit(); }
    Offset Written() const { return m_nWritten; }

private:
    OutputFile m_out;
    Offset m_nWritten = 0;
};

// Calls fn(data, n) on the next `count` bytes (all the rest when count < 0)
// in pieces; returns how many there were.
template <typename Fn>
Offset ForEachPiece(Source& in, std::vector<unsigned char>& buf, Offset count, Fn fn) {
    Offset done = 0;
    while (count < 0 || done < count) {
        const std::size_t want =
            count < 0 ? buf.size()
                      : static_cast<std::size_t>(std::min<Offset>(count - done, buf.size()));
        const std::size_t k = in.Read(buf.data(), want);
        if (k == 0) break;
        fn(buf.data(), k);
        done += static_cast<Offset>(k);
    }
    return done;
}

// Below this margin (natural log units) `recover --explain` lists a stretch:
// another reading was at least 1/55 as likely as the one taken.
constexpr double kExplainMargin = 4.0;

void ListUncertain(StrippedTextRecoverer& recoverer) {
    for (const UncertainSpan& u : recoverer.TakeUncertain()) {
        std::fprintf(stderr, kUncertainSpan, static_cast<long long>(u.start),
                     static_cast<long long>(u.end), u.margin);
    }
}

Offset Copy(Source& in, Sink& out, std::vector<unsigned char>& buf, Offset count) {
    return ForEachPiece(in, buf, count,
                        [&](const unsigned char* p, std::size_t n) { out.Write(p, n); });
}

// Repairs the next `count` bytes (all the rest when count < 0) into out;
// returns how many bytes the repair wrote.
Offset Repair(const Options& o, Source& in, Sink& out, std::vector<unsigned char>& buf,
              Offset count) {
    const Offset before = out.Written();
    if (o.command == Command::Recover) {
        StrippedTextRecoverer recoverer(*o.encoding);
        if (o.bExplain) recoverer.ExplainBelow(kExplainMargin);
        ByteString settled;
        auto flush = [&] {
            out.Write(settled.data(), settled.size());
            settled.clear();
            if (o.bExplain) ListUncertain(recoverer);
        };
        ForEachPiece(in, buf, count, [&](const unsigned char* p, std::size_t n) {
            recoverer.Feed(std::string_view(reinterpret_cast<const char*>(p), n), settled);
            flush();
        });
        recoverer.Finish(settled);
        flush();
        return out.Written() - before;
    }
    auto t = MakeChunkTransform(*StreamKindOf(o.command));
    std::vector<unsigned char> output(t->MapsBytes() ? 0 : ChunkTransform::MaxOutput(buf.size()));
    ForEachPiece(in, buf, count, [&](const unsigned char* p, std::size_t n) {
        if (t->MapsBytes()) {
            // The piece is the caller's own buffer, transformed where it lies.
            auto* inPlace = const_cast<unsigned char*>(p);
            t->Feed(p, n, inPlace);
            out.Write(inPlace, n);
        } else {
            out.Write(output.data(), t->Feed(p, n, output.data()));
        }
    });
    unsigned char tail[ChunkTransform::MaxOutput(0)];
    out.Write(tail, t->Finish(tail));
    return out.Written() - before;
}

// Where the editor's repair frame leaves the selection after a repair of
// [sel.start, sel.end) (or of the whole text at a caret) whose result took
// `repaired` bytes, in a text that is now `length` bytes long.
Selection SelectionAfterRepair(const Options& o, Selection sel, Offset repaired, Offset length) {
    const bool bSelection = sel.start != sel.end;
    const bool bSelectResult = bSelection && o.bHoldSelection;
    if (WriteBackOf(o.command) == RepairWriteBack::SameLength)
        return bSelectResult ? sel : Selection{sel.start, sel.start};
    if (bSelectResult) return {sel.start, sel.start + repaired};
    if (length > sel.start) return {sel.start, sel.start};
    return {0, 0};
}

}  // namespace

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

int RunStreamed(const Options& o, InputFile& input) {
    Source in(input);
    // analyse and candidates write only once they have read the text: from a
    // pipe their selection is checked then, with nothing kept meanwhile.
    const bool bReportsAfterReading =
        o.command == Command::Analyse || o.command == Command::Candidates;
    const bool bCheckAtEnd = bReportsAfterReading && !input.KnownSize();
    const Offset need = o.select ? std::max(o.select->start, o.select->end) : o.caret.value_or(0);
    // A reversed selection is refused whatever the length.
    const StartSelection start = CheckSelection(o, bCheckAtEnd ? INT64_MAX : in.LengthFor(need));
    if (!start.bInside) return kExitOutside;
    const Selection sel = start.sel;
    const bool bSelection = sel.start != sel.end;
    std::vector<unsigned char> buf(kChunk);
    Selection after = sel;

    if (bReportsAfterReading) {
        ByteString result;
        if (o.command == Command::Analyse) {
            // The selection's bytes, or the whole text at a caret.
            ForEachPiece(in, buf, bSelection ? sel.start : 0,
                         [](const unsigned char*, std::size_t) {});
            DamageCounter counter;
            const Offset m =
                ForEachPiece(in, buf, bSelection ? sel.end - sel.start : -1,
                             [&](const unsigned char* p, std::size_t n) { counter.Feed(p, n); });
            result = AnalysisReport(counter.Finish(), m, bSelection);
        } else {
            // The tool reads the caret byte and the two after it, and no other.
            ForEachPiece(in, buf, sel.start, [](const unsigned char*, std::size_t) {});
            ByteString window;
            ForEachPiece(in, buf, 3, [&](const unsigned char* p, std::size_t n) {
                window.append(reinterpret_cast<const char*>(p), n);
            });
            WatchedBuffer buffer(window, {0, std::min<Offset>(sel.end - sel.start, 3)});
            result = CandidateLines(*o.tool, buffer);
            if (buffer.m_bSelectionSet) {
                const Selection local = buffer.GetSel();
                after = {sel.start + local.start, sel.start + local.end};
            }
        }
        in.Drain(buf);
        if (bCheckAtEnd && !CheckSelection(o, in.Consumed()).bInside) return kExitOutside;
        Sink out(o);
        out.Write(result.data(), result.size());
        out.Commit();
    } else {
        Sink out(o);
        if (o.command == Command::InsertEscape) {
            Copy(in, out, buf, sel.start);
            out.Write(&kEsc, 1);
            Copy(in, out, buf, -1);
            after = bSelection && o.bHoldSelection ? Selection{sel.start, sel.end + 1}
                                                   : Selection{sel.start + 1, sel.start + 1};
        } else if (bSelection) {
            Copy(in, out, buf, sel.start);
            const Offset repaired = Repair(o, in, out, buf, sel.end - sel.start);
            Copy(in, out, buf, -1);
            after = SelectionAfterRepair(o, sel, repaired, out.Written());
        } else {
            Repair(o, in, out, buf, -1);
            after = SelectionAfterRepair(o, sel, 0, out.Written());
        }
        out.Commit();
    }
    if (o.bShowSelection) {
        std::fprintf(stderr, kShowSelection, static_cast<long long>(after.start),
                     static_cast<long long>(after.end));
    }
    return 0;
}

}  // namespace skarvel::cli
