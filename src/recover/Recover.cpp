#include "recover/Recover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "recover/CharModel.h"
#include "tools/Candidates.h"

namespace skarvel {

using recover::CharId;
using recover::CharModel;

namespace {

// Readings kept alive per byte offset: more changes nothing measurable on
// real text and costs speed.
constexpr std::size_t kBeam = 6;
// Hypotheses this much less likely than the best at their position cannot
// win back the difference in any realistic text.
constexpr double kPruneMargin = 12.0;
constexpr Offset kNoBoundary = -1;
// A line that holds a byte with its high bit did not pass a path that strips
// them all, or was repaired in part by hand. Starting to change bytes in it
// costs this much once, so an intact line keeps a rare word that the model
// would rather read otherwise, and the stripped rest of a line repaired half
// by hand is still recovered.
constexpr double kIntactLinePenalty = 16.0;
// How far ahead a line is scanned for intact bytes before its first byte is
// read; a longer line is judged a stretch at a time.
constexpr std::size_t kLineLookahead = 4096;
// How likely a text is to mix its kinds of line end (LF, CR LF, lone CR).
// Most keep to one kind, so once a reading has taken a few line ends of one
// kind, one of another kind is dear: in a CR LF text a lone CR or LF is
// almost always a stripped Shift_JIS lead byte (0x8D, 0x8A).
constexpr double kMixedLineEnds = 0.01;
// Bytes that form no character are all but never what was sent; the model
// alone would rate them like any rare character.
constexpr double kNoCharPenalty = 20.0;
// Reading two ASCII bytes as two characters takes two of the model's
// guesses where a two-byte character takes one; a small bonus per character
// offsets that, which the dev texts bear out.
constexpr double kCharBias = -1.5;
constexpr CharId kCarriageReturn = 0x0D;
// A line end right after another, a blank line: common between paragraphs
// and around headers, but absent from the model's training lines.
constexpr double kBlankLineCost = 2.5;

bool High(unsigned char b) { return (b & 0x80) != 0; }
bool In(unsigned char b, int lo, int hi) { return b >= lo && b <= hi; }

// One way to read the bytes from some offset on.
struct Reading {
    std::uint8_t len = 1;
    std::array<unsigned char, 3> out{};
    std::int8_t candidate = 0;
    bool bLeave = true;
    CharId id = 0;
};

enum LineEnd : std::uint8_t { kLf, kCrLf, kLoneCr, kLineEndKinds };

// The line ends a reading has taken so far, by kind.
struct LineEndCounts {
    std::array<std::uint32_t, kLineEndKinds> n{};

    // -ln P(the next line end is of this kind | the kinds seen so far), the
    // text either keeping to one kind, or mixing them at rates it has shown
    // (the rule of succession).
    double Cost(LineEnd kind) const {
        const double total = static_cast<double>(n[kLf]) + n[kCrLf] + n[kLoneCr];
        const double kinds = kLineEndKinds;
        const double mixed = (n[kind] + 1) / (total + kinds);
        if (total == 0 || n[kLf] + n[kCrLf] + n[kLoneCr] != *std::max_element(n.begin(), n.end())) {
            return -std::log(mixed);  // nothing seen yet, or already mixed
        }
        // How likely the line ends seen, all of one kind, are under each
        // account of the text.
        const double oneKind = (1 - kMixedLineEnds) / kinds;
        const double mixing = kMixedLineEnds * 2 / ((total + 1) * (total + 2));
        const double pOneKind = oneKind / (oneKind + mixing);
        return -std::log((1 - pOneKind) * mixed + (n[kind] == total ? pOneKind : 0.0));
    }
};

struct Hyp {
    double cost = 0;
    LineEndCounts lineEnds;
    CharId a = recover::kNewline;
    CharId b = recover::kNewline;
    std::int32_t parent = -1;
    Offset pos = 0;  // where the reading ends
    Reading reading;
    bool bRepairing = false;  // has changed a byte of an intact line
    // The closest other reading dropped on the way here: how much dearer it
    // was, and where it parted from this one.
    double margin = std::numeric_limits<double>::infinity();
    Offset closeFrom = 0;
};

}  // namespace

// A Viterbi search over the readings of a text that arrives in pieces.
class StrippedTextRecoverer::Impl {
public:
    Impl(StrippedEncoding encoding, Offset boundary, Offset maxPending)
        : m_encoding(encoding),
          m_model(CharModel::BuiltIn()),
          m_boundary(boundary),
          m_maxPending(std::max<Offset>(maxPending, 512)) {
        m_hyps.push_back(Hyp{});
        m_pending[0].push_back(0);
    }

    // Readings are recorded instead of written, for PreferredReadingAt.
    std::vector<std::pair<Offset, Reading>>* m_record = nullptr;
    // A byte of the line a tool is walking through, -1 if none.
    Offset m_repairing = -1;

    void Feed(std::string_view piece, ByteString& out) {
        m_in.append(piece);
        while (m_next + 2 < End() && SeeLine()) Step(out);
    }

    bool Ended() const { return m_bEnded; }

    void Finish(ByteString& out) {
        m_bEnded = true;
        while (m_next < End() && SeeLine()) Step(out);
        auto& last = m_pending[m_next & 3];
        if (last.empty()) return;  // unreachable: every position has a reading
        std::sort(last.begin(), last.end(),
                  [&](int x, int y) { return m_hyps[x].cost < m_hyps[y].cost; });
        const std::int32_t best = last[0];
        if (last.size() > 1) Merge(m_hyps[best], m_hyps[last[1]]);
        Commit(best, out);
    }

    // Collected from now on: stretches whose reading won by less than this.
    double m_explainBelow = 0;
    std::vector<UncertainSpan> m_uncertain;

private:
    Offset End() const { return m_base + static_cast<Offset>(m_in.size()); }

    // Whether the line at m_next holds an intact byte, known once the whole
    // line (or a long stretch of it) has arrived. False: wait for more.
    bool SeeLine() {
        if (m_next < m_lineEnd) return true;
        const std::size_t from = static_cast<std::size_t>(m_next - m_base);
        // Only a bounded stretch is searched, so where a line is cut never
        // depends on how much of the text has arrived.
        const std::size_t limit = std::min(m_in.size(), from + kLineLookahead);
        std::size_t lf = m_in.find('\n', from);
        if (lf == ByteString::npos || lf >= limit) {
            if (!m_bEnded && m_in.size() - from < kLineLookahead) return false;
            lf = limit - 1;
        }
        m_lineEnd = m_base + static_cast<Offset>(lf) + 1;
        m_bIntactLine = std::any_of(m_in.begin() + static_cast<std::ptrdiff_t>(from),
                                    m_in.begin() + static_cast<std::ptrdiff_t>(lf) + 1,
                                    [](char c) { return High(static_cast<unsigned char>(c)); });
        // The line a tool is walking through is being repaired: its intact
        // bytes are the ones repaired so far.
        if (m_repairing >= m_next && m_repairing < m_lineEnd) m_bIntactLine = false;
        return true;
    }
    unsigned char At(Offset i) const { return static_cast<unsigned char>(m_in[i - m_base]); }

    CharId IdOf(const unsigned char* b, int n) const {
        const CharId id = m_encoding == StrippedEncoding::EucJp ? recover::EucCharId(b, n)
                                                                : recover::SjisCharId(b, n);
        // The training text has its tabs as spaces.
        return id == 0x09 ? CharId{0x20} : id;
    }

    // Length of the intact character that the high byte at p begins.
    int IntactLength(Offset p) const {
        const unsigned char b0 = At(p);
        const bool has1 = p + 1 < End();
        const unsigned char b1 = has1 ? At(p + 1) : 0;
        if (m_encoding == StrippedEncoding::EucJp) {
            if (In(b0, 0xA1, 0xFE) && has1 && In(b1, 0xA1, 0xFE)) return 2;
            if (b0 == 0x8E && has1 && In(b1, 0xA1, 0xDF)) return 2;
            if (b0 == 0x8F && has1 && In(b1, 0xA1, 0xFE) && p + 2 < End() &&
                In(At(p + 2), 0xA1, 0xFE)) {
                return 3;
            }
            return 1;
        }
        if ((In(b0, 0x81, 0x9F) || In(b0, 0xE0, 0xEF)) && has1 &&
            (In(b1, 0x40, 0x7E) || In(b1, 0x80, 0xFC))) {
            return 2;
        }
        return 1;
    }

    bool Crosses(Offset p, int len) const {
        return m_boundary != kNoBoundary && p < m_boundary && m_boundary < p + len;
    }

    // The readings at p: the tool's candidates that only set high bits and
    // cover no intact byte, and leaving the byte; at an intact character only
    // the character itself.
    int ReadingsAt(Offset p, std::array<Reading, 4>& r) const {
        CandidateSet cs;
        const bool hasCandidates = p + 1 < End();
        if (hasCandidates) {
            const std::optional<unsigned char> b2 =
                p + 2 < End() ? std::optional<unsigned char>(At(p + 2)) : std::nullopt;
            cs = m_encoding == StrippedEncoding::EucJp ? EucCandidates(At(p), At(p + 1), b2)
                                                       : SjisCandidates(At(p), At(p + 1));
        }
        const auto offeredBy = [&](const Reading& x) {
            for (int k = 0; hasCandidates && k < cs.count; ++k) {
                const ByteString& c = cs.cand[k];
                if (c.size() == x.len &&
                    std::equal(c.begin(), c.end(), x.out.begin(), [](char u, unsigned char v) {
                        return static_cast<unsigned char>(u) == v;
                    })) {
                    return static_cast<std::int8_t>(k + 1);
                }
            }
            return std::int8_t{0};
        };

        Reading leave;
        leave.len = 1;
        if (High(At(p))) {
            const int len = IntactLength(p);
            if (!Crosses(p, len)) leave.len = static_cast<std::uint8_t>(len);
        }
        for (int j = 0; j < leave.len; ++j) leave.out[j] = At(p + j);
        leave.id = IdOf(leave.out.data(), leave.len);
        leave.candidate = offeredBy(leave);
        r[0] = leave;
        if (High(At(p)) || !hasCandidates) return 1;

        int n = 1;
        for (int k = 0; k < cs.count; ++k) {
            const ByteString& c = cs.cand[k];
            const int len = static_cast<int>(c.size());
            if (len == 0 || Crosses(p, len)) continue;
            Reading x;
            x.len = static_cast<std::uint8_t>(len);
            bool bUsable = true;
            for (int j = 0; j < len; ++j) {
                const unsigned char in = At(p + j);
                x.out[j] = static_cast<unsigned char>(c[j]);
                // Stripping only clears bits, so a reading that clears one
                // is never the text that was sent; and an intact byte
                // belongs to its own character.
                if ((in & ~x.out[j]) != 0 || (j > 0 && High(in))) bUsable = false;
            }
            if (!bUsable) continue;
            bool bSeen = false;
            for (int i = 0; i < n; ++i) bSeen = bSeen || (r[i].len == x.len && r[i].out == x.out);
            if (bSeen) continue;
            x.bLeave = false;
            x.candidate = static_cast<std::int8_t>(k + 1);
            x.id = IdOf(x.out.data(), len);
            r[n++] = x;
        }
        return n;
    }

    static bool AfterCr(const Hyp& h) {
        return h.reading.id == kCarriageReturn && h.reading.len == 1;
    }

    void Add(const Hyp& h) {
        auto& bucket = m_pending[h.pos & 3];
        for (int i : bucket) {
            Hyp& o = m_hyps[i];
            // A CR leaves the context as it was, so whether one was just
            // read is part of the state.
            if (o.a == h.a && o.b == h.b && o.bRepairing == h.bRepairing &&
                AfterCr(o) == AfterCr(h)) {
                Merge(o, h);
                return;
            }
        }
        bucket.push_back(static_cast<std::int32_t>(m_hyps.size()));
        m_hyps.push_back(h);
    }

    // Two readings meet in one state: the dearer one is dropped, and when it
    // came close, how close is kept with the one that stays.
    void Merge(Hyp& o, const Hyp& h) {
        const double margin = std::abs(h.cost - o.cost);
        const Offset from =
            margin < m_explainBelow ? m_hyps[CommonAncestor({o.parent, h.parent})].pos : Offset{-1};
        if (h.cost < o.cost) o = h;
        if (from >= 0 && margin < o.margin) {
            o.margin = margin;
            o.closeFrom = from;
        }
    }

    // The cost of reading x after h. The model was trained on lines of
    // text and knows nothing of the layout that mail adds around them, so
    // that part comes from the structure of the text instead.
    double CharCost(CharId a, CharId b, double weight, CharId c) const {
        if (c == recover::kNewline && b == recover::kNewline) return kBlankLineCost;
        return m_model.CostAfter(weight, a, b, c);
    }

    // Hypothesis i followed by reading x, which starts at p.
    Hyp Extend(std::int32_t i, double weight, const Reading& x, Offset p) const {
        const Hyp& h = m_hyps[i];
        Hyp next;
        next.parent = i;
        next.pos = p + x.len;
        next.reading = x;
        next.cost = h.cost;
        next.lineEnds = h.lineEnds;
        next.a = h.a;
        next.b = h.b;
        next.bRepairing = h.bRepairing;
        if (AfterCr(h) && x.id != recover::kNewline) {
            // The CR before ended a line of its own.
            next.cost += LineEndCost(next, kLoneCr) + CharCost(h.a, h.b, weight, recover::kNewline);
            next.a = next.b = recover::kNewline;
            next.bRepairing = false;
        }
        if (x.id == kCarriageReturn) {
            // What follows tells whether it ends the line or begins a CR LF;
            // the context stays as it was until then.
            return next;
        }
        if (x.id == recover::kNewline) {
            next.cost += LineEndCost(next, AfterCr(h) ? kCrLf : kLf);
        }
        const double w =
            next.b == h.b && next.a == h.a ? weight : m_model.ContextWeight(next.a, next.b);
        next.cost += CharCost(next.a, next.b, w, x.id) + kCharBias;
        if (x.id == recover::kNoChar) next.cost += kNoCharPenalty;
        if (m_bIntactLine && !x.bLeave && !next.bRepairing) {
            next.cost += kIntactLinePenalty;
            next.bRepairing = true;
        }
        // Every line starts afresh, as the model was trained.
        if (x.id == recover::kNewline) {
            next.a = next.b = recover::kNewline;
            next.bRepairing = false;
        } else {
            next.a = next.b;
            next.b = x.id;
        }
        return next;
    }

    // The cost of a line end of this kind after the ones the hypothesis
    // has taken, which it then counts.
    static double LineEndCost(Hyp& h, LineEnd kind) {
        const double cost = h.lineEnds.Cost(kind);
        ++h.lineEnds.n[kind];
        return cost;
    }

    void Step(ByteString& out) {
        const Offset p = m_next++;
        auto& bucket = m_pending[p & 3];
        if (bucket.empty()) return;  // inside an intact character
        if (bucket.size() > 1) {
            std::sort(bucket.begin(), bucket.end(),
                      [&](int x, int y) { return m_hyps[x].cost < m_hyps[y].cost; });
            const double limit = m_hyps[bucket[0]].cost + kPruneMargin;
            std::size_t keep = 1;
            while (keep < bucket.size() && keep < kBeam && m_hyps[bucket[keep]].cost <= limit) {
                ++keep;
            }
            bucket.resize(keep);
        }
        std::array<Reading, 4> readings;
        const int n = ReadingsAt(p, readings);
        m_from.swap(bucket);
        bucket.clear();
        for (const std::int32_t i : m_from) {
            const double weight = m_model.ContextWeight(m_hyps[i].a, m_hyps[i].b);
            for (int k = 0; k < n; ++k) Add(Extend(i, weight, readings[k], p));
        }
        if (m_next - m_base >= m_checkAt) Settle(out);
    }

    std::vector<std::int32_t> Live() const {
        std::vector<std::int32_t> live;
        for (const auto& bucket : m_pending) live.insert(live.end(), bucket.begin(), bucket.end());
        return live;
    }

    // The newest hypothesis that every given one descends from.
    std::int32_t CommonAncestor(std::vector<std::int32_t> set) const {
        std::sort(set.begin(), set.end());
        set.erase(std::unique(set.begin(), set.end()), set.end());
        while (set.size() > 1) {
            // A parent always comes before its children.
            const std::int32_t newest = set.back();
            set.pop_back();
            const std::int32_t parent = m_hyps[newest].parent;
            const auto at = std::lower_bound(set.begin(), set.end(), parent);
            if (at == set.end() || *at != parent) set.insert(at, parent);
        }
        return set.empty() ? 0 : set[0];
    }

    // Writes what every live hypothesis agrees on; past the pending limit,
    // what the best one says.
    void Settle(ByteString& out) {
        const std::int32_t ancestor = CommonAncestor(Live());
        if (ancestor > 0) Commit(ancestor, out);
        const Offset pending = m_next - m_base;
        if (pending > m_maxPending) {
            auto live = Live();
            const auto best = *std::min_element(live.begin(), live.end(), [&](int x, int y) {
                return m_hyps[x].cost < m_hyps[y].cost;
            });
            std::int32_t keep = best;
            while (m_hyps[keep].parent > 0 && m_hyps[keep].pos > m_next - 256) {
                keep = m_hyps[keep].parent;
            }
            for (auto& bucket : m_pending) {
                std::erase_if(bucket, [&](std::int32_t i) {
                    while (i > keep) i = m_hyps[i].parent;
                    return i != keep;
                });
            }
            if (keep > 0) Commit(keep, out);
        }
        // Checking again only after a stretch as long as the one still
        // pending keeps the work per byte bounded; never later than the limit.
        const Offset pendingNow = m_next - m_base;
        m_checkAt =
            std::min<Offset>(std::max<Offset>(64, pendingNow + pendingNow / 2), m_maxPending + 1);
    }

    void NoteUncertain(const UncertainSpan& u) {
        if (!m_uncertain.empty() && u.start < m_uncertain.back().end) {
            UncertainSpan& last = m_uncertain.back();
            last.start = std::min(last.start, u.start);
            last.end = std::max(last.end, u.end);
            last.margin = std::min(last.margin, u.margin);
        } else {
            m_uncertain.push_back(u);
        }
    }

    // Writes the readings from the root to hypothesis `to`, which becomes the
    // new root; everything before it is dropped.
    void Commit(std::int32_t to, ByteString& out) {
        std::vector<std::int32_t> path;
        for (std::int32_t i = to; i > 0; i = m_hyps[i].parent) path.push_back(i);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Hyp& h = m_hyps[*it];
            if (m_record) m_record->emplace_back(h.pos - h.reading.len, h.reading);
            if (h.margin < m_explainBelow) NoteUncertain({h.closeFrom, h.pos, h.margin});
            out.append(reinterpret_cast<const char*>(h.reading.out.data()), h.reading.len);
        }
        const Offset newBase = m_hyps[to].pos;
        m_in.erase(0, static_cast<std::size_t>(newBase - m_base));
        m_base = newBase;
        m_hyps.erase(m_hyps.begin(), m_hyps.begin() + to);
        for (auto& h : m_hyps) h.parent = h.parent >= to ? h.parent - to : -1;
        m_hyps[0].parent = -1;
        for (auto& bucket : m_pending) {
            for (auto& i : bucket) i -= to;
        }
        m_checkAt = 64;
    }

    StrippedEncoding m_encoding;
    const CharModel& m_model;
    Offset m_boundary;
    Offset m_maxPending;
    ByteString m_in;    // the text from m_base on
    Offset m_base = 0;  // offset of the first byte not yet written
    Offset m_next = 0;  // next position to expand
    bool m_bEnded = false;
    std::vector<Hyp> m_hyps;                             // m_hyps[0] is the root, at m_base
    std::array<std::vector<std::int32_t>, 4> m_pending;  // by end position mod 4
    std::vector<std::int32_t> m_from;                    // the position being expanded
    Offset m_checkAt = 64;
    Offset m_lineEnd = 0;  // the end of the line whose kind is known
    bool m_bIntactLine = false;
};

StrippedTextRecoverer::StrippedTextRecoverer(StrippedEncoding encoding, Offset maxPending)
    : m_impl(std::make_unique<Impl>(encoding, kNoBoundary, maxPending)) {}
StrippedTextRecoverer::~StrippedTextRecoverer() = default;
void StrippedTextRecoverer::Feed(std::string_view piece, ByteString& out) {
    m_impl->Feed(piece, out);
}
void StrippedTextRecoverer::Finish(ByteString& out) { m_impl->Finish(out); }
void StrippedTextRecoverer::ExplainBelow(double margin) { m_impl->m_explainBelow = margin; }
std::vector<UncertainSpan> StrippedTextRecoverer::TakeUncertain() {
    // The last one may still grow while more is written.
    std::vector<UncertainSpan> taken;
    auto& all = m_impl->m_uncertain;
    const std::size_t keep = all.empty() || m_impl->Ended() ? 0 : 1;
    taken.assign(all.begin(), all.end() - static_cast<std::ptrdiff_t>(keep));
    all.erase(all.begin(), all.end() - static_cast<std::ptrdiff_t>(keep));
    return taken;
}

namespace {
constexpr StrippedEncodingInfo kStrippedEncodings[] = {
    {StrippedEncoding::EucJp, "euc-jp", "EUC-JP"},
    {StrippedEncoding::ShiftJis, "shift_jis", "windows-31j"},
};
}  // namespace

std::span<const StrippedEncodingInfo> StrippedEncodings() { return kStrippedEncodings; }

const StrippedEncodingInfo& InfoOf(StrippedEncoding encoding) {
    for (const auto& info : kStrippedEncodings) {
        if (info.id == encoding) return info;
    }
    return kStrippedEncodings[0];
}

ByteString RecoverStrippedHighBits(const ByteString& bytes, StrippedEncoding encoding) {
    ByteString out;
    out.reserve(bytes.size());
    StrippedTextRecoverer r(encoding);
    r.Feed(bytes, out);
    r.Finish(out);
    return out;
}

namespace {

PreferredReading InToolTerms(const Reading& x) {
    PreferredReading r;
    r.length = x.len;
    r.candidate = x.candidate;
    r.bLeave = x.bLeave;
    return r;
}

}  // namespace

// The recovery of text[lo, hi), as the tools see it. With a boundary the
// readings must also start a character there.
std::vector<std::pair<Offset, PreferredReading>> StrippedAdvice::Readings(const ByteString& text,
                                                                          Offset lo, Offset hi,
                                                                          StrippedEncoding encoding,
                                                                          Offset repairing,
                                                                          Offset boundary) {
    StrippedTextRecoverer::Impl impl(encoding,
                                     boundary == kNoBoundary ? kNoBoundary : boundary - lo,
                                     StrippedTextRecoverer::kMaxPending);
    std::vector<std::pair<Offset, Reading>> readings;
    impl.m_record = &readings;
    impl.m_repairing = repairing - lo;
    ByteString ignored;
    impl.Feed(std::string_view(text).substr(static_cast<std::size_t>(lo),
                                            static_cast<std::size_t>(hi - lo)),
              ignored);
    impl.Finish(ignored);
    std::vector<std::pair<Offset, PreferredReading>> out;
    out.reserve(readings.size());
    for (const auto& [start, x] : readings) out.emplace_back(lo + start, InToolTerms(x));
    return out;
}

PreferredReading StrippedAdvice::At(const ByteString& text, StrippedEncoding encoding, Offset p) {
    const Offset n = static_cast<Offset>(text.size());
    if (p < 0 || p >= n) return {};
    const auto lineStartAt = [&](Offset q) {
        return q <= 0 ? Offset{0}
                      : static_cast<Offset>(text.rfind('\n', static_cast<std::size_t>(q - 1)) + 1);
    };
    const Offset lineStart = lineStartAt(p);
    // A long text is read a long stretch of whole lines either side of the
    // line asked about: the recovery settles far sooner than that, so its
    // choices there are the whole text's, at a bounded cost per step.
    Offset lo = 0;
    Offset hi = n;
    if (n > kWholeText) {
        lo = lineStartAt(std::max<Offset>(0, lineStart - kReach));
        const std::size_t end = text.find('\n', static_cast<std::size_t>(std::min(n, p + kReach)));
        hi = end == ByteString::npos ? n : static_cast<Offset>(end) + 1;
    }
    if (!m_bValid || m_encoding != encoding || m_lineStart != lineStart || m_text != text) {
        m_readings = Readings(text, lo, hi, encoding, p, kNoBoundary);
        m_text = text;
        m_encoding = encoding;
        m_lineStart = lineStart;
        m_bValid = true;
    }
    const auto at = std::lower_bound(m_readings.begin(), m_readings.end(), p,
                                     [](const auto& r, Offset q) { return r.first < q; });
    if (at != m_readings.end() && at->first == p) return at->second;
    // p lies inside a character of the recovery: read from there on as the
    // tool is asked, a character starting at p.
    for (const auto& [start, r] : Readings(text, lo, hi, encoding, p, p)) {
        if (start == p) return r;
    }
    return {};
}

PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p) {
    StrippedAdvice advice;
    return advice.At(text, encoding, p);
}

}  // namespace skarvel
