#include "recover/Recover.h"

#include <algorithm>
#include <array>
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
constexpr std::size_t kBeam = 4;
// Hypotheses this much less likely than the best at their position do not
// win back the difference in real text.
constexpr double kPruneMargin = 8.0;
constexpr Offset kNoBoundary = -1;
// A line that holds a byte with its high bit did not pass a path that strips
// them all, or was repaired in part by hand. Starting to change bytes in it
// costs this much once, so an intact line keeps a rare word that the model
// would rather read otherwise, and the stripped rest of a line repaired half
// by hand is still recovered.
constexpr double kIntactLinePenalty = 16.0;
constexpr double kSingleByteIntactLinePenalty = 30.0;
// How far ahead a line is scanned for intact bytes before its first byte is
// read; a longer line is judged a stretch at a time.
constexpr std::size_t kLineLookahead = 4096;
// In a text whose lines end in CR LF, a lone CR or LF is almost always a
// stripped Shift_JIS lead byte (0x8D, 0x8A) rather than a line end.
constexpr double kLoneLineEndPenalty = 8.0;
// Bytes that form no character are all but never what was sent; the model
// alone would rate them like any rare character.
constexpr double kNoCharPenalty = 20.0;
// Reading two ASCII bytes as two characters takes two of the model's
// guesses where a two-byte character takes one; a small bonus per character
// offsets that for Japanese and Korean, which the dev texts bear out. The
// Chinese texts, where ASCII words are rarer, want none.
constexpr double kCharBias = -1.5;
constexpr CharId kCarriageReturn = 0x0D;
// A reading this much dearer than one that has read further is dropped.
constexpr double kAheadMargin = 4.0;
// What a word seen in training is worth, beside the character model.
constexpr double kKnownWordBonus = 4.0;

bool High(unsigned char b) { return (b & 0x80) != 0; }
bool In(unsigned char b, int lo, int hi) { return b >= lo && b <= hi; }

// One way to read the bytes from some offset on.
struct Reading {
    std::uint8_t len = 1;
    std::array<unsigned char, 3> out{};
    bool bLeave = true;
    CharId id = 0;
};

// How an encoding forms its characters, as far as stripping goes.
enum class Layout { EucJp, ShiftJis, Euc94, Big5, SingleByte };

struct EncodingRules {
    Layout layout;
    recover::Script script;
    double charBias = kCharBias;
    // In a single-byte encoding every letter has a second reading, and
    // ASCII words amid Cyrillic or accented text are common: an intact line
    // holds on to them harder.
    double intactLinePenalty = kIntactLinePenalty;
};

EncodingRules RulesOf(StrippedEncoding e) {
    using recover::Script;
    switch (e) {
        case StrippedEncoding::EucJp:
            return {Layout::EucJp, Script::Japanese};
        case StrippedEncoding::ShiftJis:
            return {Layout::ShiftJis, Script::Japanese};
        case StrippedEncoding::EucKr:
            return {Layout::Euc94, Script::Korean};
        case StrippedEncoding::Gb2312:
            return {Layout::Euc94, Script::SimplifiedChinese, 0.0};
        case StrippedEncoding::Big5:
            return {Layout::Big5, Script::TraditionalChinese, 0.0};
        case StrippedEncoding::Koi8R:
            return {Layout::SingleByte, Script::Cyrillic, 0.0, kSingleByteIntactLinePenalty};
        case StrippedEncoding::Windows1252:
            break;
    }
    return {Layout::SingleByte, Script::Latin, 0.0, kSingleByteIntactLinePenalty};
}

struct Hyp {
    double cost = 0;
    CharId a = recover::kNewline;
    CharId b = recover::kNewline;
    CharModel::Context ctx = CharModel::kNoContext;  // the pair (a b) in the model
    std::int32_t parent = -1;
    Offset pos = 0;  // where the reading ends
    Reading reading;
    bool bRepairing = false;   // has changed a byte of an intact line
    std::uint8_t wordLen = 0;  // letters of the word being read
    std::uint32_t word = CharModel::kWordHashStart;
};

}  // namespace

// A Viterbi search over the readings of a text that arrives in pieces.
class StrippedTextRecoverer::Impl {
public:
    Impl(StrippedEncoding encoding, Offset boundary, Offset maxPending)
        : m_rules(RulesOf(encoding)),
          m_model(CharModel::BuiltIn(m_rules.script)),
          m_lineStart(m_model.FindBigram(recover::kNewline, recover::kNewline)),
          m_bWords(m_model.HasWords()),
          m_boundary(boundary),
          m_maxPending(std::max<Offset>(maxPending, 512)) {
        m_hyps.push_back(Hyp{});
        m_hyps[0].ctx = m_lineStart;
        m_pending[0].push_back(0);
    }

    // Readings are recorded instead of written, for PreferredReadingAt.
    std::vector<std::pair<Offset, Reading>>* m_record = nullptr;

    void Feed(std::string_view piece, ByteString& out) {
        m_in.append(piece);
        while (m_next + 2 < End() && SeeLine()) Step(out);
    }

    void Finish(ByteString& out) {
        m_bEnded = true;
        while (m_next < End() && SeeLine()) Step(out);
        auto& last = m_pending[m_next & 3];
        if (last.empty()) return;  // unreachable: every position has a reading
        const auto best = *std::min_element(last.begin(), last.end(), [&](int x, int y) {
            return m_hyps[x].cost < m_hyps[y].cost;
        });
        Commit(best, out);
    }

private:
    Offset End() const { return m_origin + static_cast<Offset>(m_in.size()); }

    // Whether the line at m_next holds an intact byte, known once the whole
    // line (or a long stretch of it) has arrived. False: wait for more.
    bool SeeLine() {
        if (m_next < m_lineEnd) return true;
        const std::size_t from = static_cast<std::size_t>(m_next - m_origin);
        // Only a bounded stretch is searched, so where a line is cut never
        // depends on how much of the text has arrived.
        const std::size_t limit = std::min(m_in.size(), from + kLineLookahead);
        std::size_t lf = m_in.find('\n', from);
        if (lf == ByteString::npos || lf >= limit) {
            if (!m_bEnded && m_in.size() - from < kLineLookahead) return false;
            lf = limit - 1;
        } else if (lf > from && m_in[lf - 1] == '\r') {
            m_bCrLfText = true;
        }
        m_lineEnd = m_origin + static_cast<Offset>(lf) + 1;
        m_lastIntact = -1;
        for (std::size_t i = lf + 1; i-- > from;) {
            if (High(static_cast<unsigned char>(m_in[i]))) {
                m_lastIntact = m_origin + static_cast<Offset>(i);
                break;
            }
        }
        m_bIntactLine = m_lastIntact >= 0;
        return true;
    }
    unsigned char At(Offset i) const { return static_cast<unsigned char>(m_in[i - m_origin]); }

    // The character that n bytes form, n from 1 to 3.
    CharId IdOf(const unsigned char* b, int n) const {
        // The training text has its tabs as spaces.
        if (n == 1 && b[0] < 0x80) return b[0] == 0x09 ? CharId{0x20} : b[0];
        const CharId none = m_model.NoChar();
        CharId id = none;
        switch (m_rules.layout) {
            case Layout::EucJp:
                return recover::EucCharId(b, n);
            case Layout::ShiftJis:
                return recover::SjisCharId(b, n);
            case Layout::SingleByte:
                id = n == 1 ? b[0] : none;
                break;
            case Layout::Euc94:
                if (n == 2 && In(b[0], 0xA1, 0xFE) && In(b[1], 0xA1, 0xFE)) {
                    id = static_cast<CharId>(recover::kWideBase + (b[0] - 0xA1) * 94 + b[1] - 0xA1);
                }
                break;
            case Layout::Big5:
                if (n == 2 && In(b[0], 0x81, 0xFE) &&
                    (In(b[1], 0x40, 0x7E) || In(b[1], 0xA1, 0xFE))) {
                    const int trail = b[1] <= 0x7E ? b[1] - 0x40 : b[1] - 0xA1 + 63;
                    id = static_cast<CharId>(recover::kWideBase +
                                             (b[0] - 0x81) * recover::kBig5Trails + trail);
                }
                break;
        }
        return m_model.Defined(id) ? id : none;
    }

    // Length of the intact character that the high byte b[0] begins, of the
    // `avail` bytes there.
    int IntactLength(const unsigned char* b, int avail) const {
        const bool has1 = avail > 1;
        switch (m_rules.layout) {
            case Layout::EucJp:
                if (In(b[0], 0xA1, 0xFE) && has1 && In(b[1], 0xA1, 0xFE)) return 2;
                if (b[0] == 0x8E && has1 && In(b[1], 0xA1, 0xDF)) return 2;
                if (b[0] == 0x8F && avail > 2 && In(b[1], 0xA1, 0xFE) && In(b[2], 0xA1, 0xFE)) {
                    return 3;
                }
                return 1;
            case Layout::ShiftJis:
                return (In(b[0], 0x81, 0x9F) || In(b[0], 0xE0, 0xEF)) && has1 &&
                               (In(b[1], 0x40, 0x7E) || In(b[1], 0x80, 0xFC))
                           ? 2
                           : 1;
            case Layout::Euc94:
                return has1 && In(b[0], 0xA1, 0xFE) && In(b[1], 0xA1, 0xFE) ? 2 : 1;
            case Layout::Big5:
                return has1 && In(b[0], 0x81, 0xFE) &&
                               (In(b[1], 0x40, 0x7E) || In(b[1], 0xA1, 0xFE))
                           ? 2
                           : 1;
            case Layout::SingleByte:
                break;
        }
        return 1;
    }

    // The readings at p: leaving the bytes, and every character that setting
    // high bits of bytes from p on gives, covering no intact byte; at an
    // intact character only the character itself. For Japanese these are
    // exactly the repair tools' candidates that only set high bits.
    int ReadingsAt(Offset p, std::array<Reading, 4>& r) const {
        unsigned char b[3] = {};
        const int avail = static_cast<int>(std::min<Offset>(3, End() - p));
        for (int j = 0; j < avail; ++j) b[j] = At(p + j);
        // A reading may not cross the offset a tool window asks about.
        const int maxLen = m_boundary != kNoBoundary && p < m_boundary
                               ? static_cast<int>(std::min<Offset>(3, m_boundary - p))
                               : 3;

        Reading& leave = r[0];
        leave = Reading{};
        if (High(b[0])) {
            const int len = IntactLength(b, avail);
            if (len <= maxLen) leave.len = static_cast<std::uint8_t>(len);
        }
        for (int j = 0; j < leave.len; ++j) leave.out[j] = b[j];
        leave.id = IdOf(leave.out.data(), leave.len);
        if (High(b[0]) || p < m_lastIntact) return 1;

        int n = 1;
        // Later bytes of a reading must have lost their high bit too (an
        // intact byte belongs to its own character); `set` says which do.
        const auto add = [&](std::initializer_list<unsigned char> out) {
            const int len = static_cast<int>(out.size());
            if (len > maxLen || len > avail) return;
            Reading x;
            x.len = static_cast<std::uint8_t>(len);
            std::copy(out.begin(), out.end(), x.out.begin());
            for (int j = 1; j < len; ++j) {
                if (High(b[j])) return;
            }
            x.bLeave = false;
            x.id = IdOf(x.out.data(), len);
            r[n++] = x;
        };
        const unsigned char h0 = b[0] | 0x80;
        const unsigned char h1 = b[1] | 0x80;
        switch (m_rules.layout) {
            case Layout::EucJp:
                // The tools offer nothing at the last byte.
                if (avail < 2) break;
                if (In(b[0], 0x21, 0x7E)) {
                    add({h0, h1});
                } else if (b[0] == 0x0E) {  // single shift 2
                    add({0x8E, h1});
                } else if (b[0] == 0x0F) {  // single shift 3
                    if (avail > 2) {
                        add({0x8F, h1, static_cast<unsigned char>(b[2] | 0x80)});
                    } else {
                        add({0x8F, h1});
                    }
                }
                break;
            case Layout::ShiftJis:
                if (avail < 2) break;
                if (In(b[0], 0x20, 0x5F)) {
                    add({h0});
                } else if (In(b[0], 0x60, 0x6F) || In(b[0], 0x01, 0x1F)) {
                    // The tool's (lead, cleared trail), or the lead alone
                    // where the trail clears to a control byte.
                    if (b[1] >= 0x20 && b[1] < 0x80) {
                        add({h0, b[1]});
                    } else if ((b[1] & 0x7F) < 0x20) {
                        add({h0});
                    }
                    add({h0, h1});
                }
                break;
            case Layout::SingleByte:
                if (m_model.Defined(h0)) add({h0});
                break;
            case Layout::Euc94:
            case Layout::Big5:
                if (avail < 2 || High(b[1])) break;
                // Big5 trails 0x40-0x7E never had a high bit to lose, so a
                // byte there may be the trail as it was or one stripped.
                for (const unsigned char t : {b[1], h1}) {
                    const unsigned char pair[2] = {h0, t};
                    if (IdOf(pair, 2) != m_model.NoChar()) add({h0, t});
                }
                break;
        }
        return n;
    }

    static bool AfterCr(const Hyp& h) {
        return h.reading.id == kCarriageReturn && h.reading.len == 1;
    }

    // What pruning compares: the cost without the price of starting to
    // repair an intact line, which a reading pays at once and the others
    // beside it may pay a little later; else the stripped rest of a line
    // repaired half by hand would be pruned before it could show its worth.
    double Rank(const Hyp& h) const {
        return h.bRepairing ? h.cost - m_rules.intactLinePenalty : h.cost;
    }

    void Add(const Hyp& h) {
        auto& bucket = m_pending[h.pos & 3];
        // What Step would prune anyway is not kept at all.
        double& best = m_best[h.pos & 3];
        if (bucket.empty() || Rank(h) < best) best = Rank(h);
        if (Rank(h) > best + kPruneMargin) return;
        for (int i : bucket) {
            Hyp& o = m_hyps[i];
            // A CR leaves the context as it was, so whether one was just
            // read is part of the state.
            if (o.a == h.a && o.b == h.b && o.bRepairing == h.bRepairing &&
                AfterCr(o) == AfterCr(h) && o.word == h.word && o.wordLen == h.wordLen) {
                if (h.cost < o.cost) o = h;
                return;
            }
        }
        bucket.push_back(static_cast<std::int32_t>(m_hyps.size()));
        m_hyps.push_back(h);
    }

    void Step(ByteString& out) {
        const Offset p = m_next++;
        auto& bucket = m_pending[p & 3];
        if (bucket.empty()) return;  // inside an intact character
        // A reading that has covered more of the text at a lower cost already
        // rules out those that are still behind it and far dearer: at every
        // other byte of a run of two-byte characters they read half of one.
        double ahead = std::numeric_limits<double>::infinity();
        for (int d = 1; d < 4; ++d) {
            if (!m_pending[(p + d) & 3].empty()) ahead = std::min(ahead, m_best[(p + d) & 3]);
        }
        std::erase_if(bucket, [&](int x) { return Rank(m_hyps[x]) > ahead + kAheadMargin; });
        if (bucket.empty()) return;
        if (bucket.size() > 1) {
            std::sort(bucket.begin(), bucket.end(),
                      [&](int x, int y) { return Rank(m_hyps[x]) < Rank(m_hyps[y]); });
            const double limit = Rank(m_hyps[bucket[0]]) + kPruneMargin;
            std::size_t keep = 1;
            while (keep < bucket.size() && keep < kBeam && Rank(m_hyps[bucket[keep]]) <= limit) {
                ++keep;
            }
            bucket.resize(keep);
        }
        std::array<Reading, 4> readings;
        const int n = ReadingsAt(p, readings);
        m_from.swap(bucket);
        bucket.clear();
        // Hypotheses that end in the same character look up the same pairs.
        std::array<CharId, kBeam> seenB;
        std::array<std::array<CharModel::Context, 4>, kBeam> pairs;
        std::size_t nSeen = 0;
        for (const std::int32_t i : m_from) {
            const Hyp h = m_hyps[i];
            std::size_t at = 0;
            while (at < nSeen && seenB[at] != h.b) ++at;
            if (at == nSeen) {
                seenB[nSeen++] = h.b;
                for (int k = 0; k < n; ++k) pairs[at][k] = Pair(h.b, readings[k].id);
            }
            for (int k = 0; k < n; ++k) {
                const Reading& x = readings[k];
                Hyp next;
                next.parent = i;
                next.pos = p + x.len;
                next.reading = x;
                next.bRepairing = h.bRepairing && x.id != recover::kNewline;
                if (m_bCrLfText && AfterCr(h) != (x.id == recover::kNewline)) {
                    next.cost += kLoneLineEndPenalty;
                }
                if (x.id == kCarriageReturn) {
                    // A line ends in LF or CR LF alike: CR costs nothing.
                    next.cost += h.cost;
                    next.a = h.a;
                    next.b = h.b;
                    next.ctx = h.ctx;
                } else {
                    next.ctx = pairs[at][k];
                    next.cost += h.cost + m_model.CostWith(Trigram(h.ctx, x.id), h.ctx, next.ctx,
                                                           h.a, h.b, x.id);
                    if (x.id == m_model.NoChar()) next.cost += kNoCharPenalty;
                    next.cost += m_rules.charBias;
                    if (m_bIntactLine && !x.bLeave && !h.bRepairing) {
                        next.cost += m_rules.intactLinePenalty;
                        next.bRepairing = true;
                    }
                    // Every line starts afresh, as the model was trained.
                    next.a = x.id == recover::kNewline ? recover::kNewline : h.b;
                    next.b = x.id;
                    if (x.id == recover::kNewline) next.ctx = m_lineStart;
                }
                if (m_bWords) ReadWord(h, x.id, next);
                Add(next);
            }
        }
        if (m_next - m_base >= m_checkAt) Settle(out);
    }

    // Text repeats its pairs and triples of characters so often that the
    // last lookups, kept in small tables that stay in the cache, answer most.
    CharModel::Context Pair(CharId b, CharId c) {
        const std::uint32_t key = std::uint32_t{b} << 16 | c;
        auto& slot = m_pairCache[(key * 0x9E3779B1u) >> (32 - kCacheBits)];
        if (slot.key != key) slot = {key, m_model.FindBigram(b, c)};
        return slot.value;
    }
    int Trigram(CharModel::Context ab, CharId c) {
        if (ab == CharModel::kNoContext) return -1;
        const std::uint64_t key = std::uint64_t{ab} << 16 | c;
        auto& slot = m_tripleCache[(key * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits)];
        if (slot.key != key) slot = {key, m_model.TrigramCost(ab, c)};
        return slot.value;
    }

    // Follows the word that the readings spell; a finished word seen in
    // training earns a bonus.
    void ReadWord(const Hyp& h, CharId c, Hyp& next) const {
        if (m_model.IsLetter(c)) {
            next.word = CharModel::WordHash(h.word, c);
            next.wordLen = static_cast<std::uint8_t>(std::min(h.wordLen + 1, 255));
            return;
        }
        if (h.wordLen >= 2 && m_model.KnownWord(h.word)) next.cost -= kKnownWordBonus;
        next.word = CharModel::kWordHashStart;
        next.wordLen = 0;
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

    // Writes the readings from the root to hypothesis `to`, which becomes the
    // new root; everything before it is dropped.
    void Commit(std::int32_t to, ByteString& out) {
        std::vector<std::int32_t> path;
        for (std::int32_t i = to; i > 0; i = m_hyps[i].parent) path.push_back(i);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Hyp& h = m_hyps[*it];
            if (m_record) m_record->emplace_back(h.pos - h.reading.len, h.reading);
            out.append(reinterpret_cast<const char*>(h.reading.out.data()), h.reading.len);
        }
        const Offset newBase = m_hyps[to].pos;
        m_base = newBase;
        // Written bytes are dropped only now and then, so a text fed whole
        // is not moved again at every step.
        const std::size_t written = static_cast<std::size_t>(m_base - m_origin);
        if (written >= 65536 && written >= m_in.size() / 2) {
            m_in.erase(0, written);
            m_origin = m_base;
        }
        m_hyps.erase(m_hyps.begin(), m_hyps.begin() + to);
        for (auto& h : m_hyps) h.parent = h.parent >= to ? h.parent - to : -1;
        m_hyps[0].parent = -1;
        for (auto& bucket : m_pending) {
            for (auto& i : bucket) i -= to;
        }
        m_checkAt = 64;
    }

    EncodingRules m_rules;
    const CharModel& m_model;
    CharModel::Context m_lineStart;  // what a line starts after
    static constexpr int kCacheBits = 12;
    struct PairSlot {
        std::uint32_t key = 0xFFFFFFFFu;
        CharModel::Context value = CharModel::kNoContext;
    };
    struct TripleSlot {
        std::uint64_t key = ~std::uint64_t{0};
        int value = -1;
    };
    std::vector<PairSlot> m_pairCache = std::vector<PairSlot>(1 << kCacheBits);
    std::vector<TripleSlot> m_tripleCache = std::vector<TripleSlot>(1 << kCacheBits);
    bool m_bWords;
    Offset m_boundary;
    Offset m_maxPending;
    ByteString m_in;      // the text from m_origin on
    Offset m_origin = 0;  // offset of m_in[0]
    Offset m_base = 0;    // offset of the first byte not yet written
    Offset m_next = 0;    // next position to expand
    bool m_bEnded = false;
    std::vector<Hyp> m_hyps;                             // m_hyps[0] is the root, at m_base
    std::array<std::vector<std::int32_t>, 4> m_pending;  // by end position mod 4
    std::array<double, 4> m_best{};                      // lowest cost in each
    std::vector<std::int32_t> m_from;                    // the position being expanded
    Offset m_checkAt = 64;
    Offset m_lineEnd = 0;  // the end of the line whose kind is known
    bool m_bIntactLine = false;
    // The line's last byte with its high bit: a hand repair reaches at least
    // that far, so nothing before it is changed.
    Offset m_lastIntact = -1;
    bool m_bCrLfText = false;  // a line seen so far ended in CR LF
};

StrippedTextRecoverer::StrippedTextRecoverer(StrippedEncoding encoding, Offset maxPending)
    : m_impl(std::make_unique<Impl>(encoding, kNoBoundary, maxPending)) {}
StrippedTextRecoverer::~StrippedTextRecoverer() = default;
void StrippedTextRecoverer::Feed(std::string_view piece, ByteString& out) {
    m_impl->Feed(piece, out);
}
void StrippedTextRecoverer::Finish(ByteString& out) { m_impl->Finish(out); }

namespace {
constexpr const char* kEucJpAliases[] = {"eucjp", "euc_jp", nullptr};
constexpr const char* kSjisAliases[] = {"sjis", "shift-jis", "shiftjis", "cp932", nullptr};
constexpr const char* kEucKrAliases[] = {"euckr", "euc_kr", nullptr};
constexpr const char* kGbAliases[] = {"euc-cn", "euccn", "gb-2312", nullptr};
constexpr const char* kBig5Aliases[] = {"big-5", nullptr};
constexpr const char* kKoi8Aliases[] = {"koi8r", "koi8", nullptr};
constexpr const char* kLatinAliases[] = {"cp1252", "iso-8859-1", "latin1", "latin-1", nullptr};
constexpr StrippedEncodingInfo kStrippedEncodings[] = {
    {StrippedEncoding::EucJp, "euc-jp", "EUC-JP", kEucJpAliases},
    {StrippedEncoding::ShiftJis, "shift_jis", "windows-31j", kSjisAliases},
    {StrippedEncoding::EucKr, "euc-kr", "EUC-KR", kEucKrAliases},
    {StrippedEncoding::Gb2312, "gb2312", "GB2312", kGbAliases},
    {StrippedEncoding::Big5, "big5", "Big5", kBig5Aliases},
    {StrippedEncoding::Koi8R, "koi8-r", "KOI8-R", kKoi8Aliases},
    {StrippedEncoding::Windows1252, "windows-1252", "windows-1252", kLatinAliases},
};

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        return lower(x) == lower(y);
    });
}
}  // namespace

std::span<const StrippedEncodingInfo> StrippedEncodings() { return kStrippedEncodings; }

const StrippedEncodingInfo& InfoOf(StrippedEncoding encoding) {
    for (const auto& info : kStrippedEncodings) {
        if (info.id == encoding) return info;
    }
    return kStrippedEncodings[0];
}

const StrippedEncodingInfo* FindStrippedEncoding(std::string_view name) {
    for (const auto& info : kStrippedEncodings) {
        if (SameName(name, info.name) || SameName(name, info.icuName)) return &info;
        for (const char* const* alias = info.aliases; alias && *alias; ++alias) {
            if (SameName(name, *alias)) return &info;
        }
    }
    return nullptr;
}

ToolKind ToolOf(StrippedEncoding encoding) {
    switch (encoding) {
        case StrippedEncoding::EucJp:
            return ToolKind::Euc;
        case StrippedEncoding::ShiftJis:
            return ToolKind::Sjis;
        default:
            return ToolKind::General;
    }
}

ByteString RecoverStrippedHighBits(const ByteString& bytes, StrippedEncoding encoding) {
    ByteString out;
    out.reserve(bytes.size());
    StrippedTextRecoverer r(encoding);
    r.Feed(bytes, out);
    r.Finish(out);
    return out;
}

PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p) {
    return PreferredReadingAt(text, encoding, p, ToolOf(encoding));
}

PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p,
                                    ToolKind tool) {
    constexpr Offset kSpan = 256;
    const Offset n = static_cast<Offset>(text.size());
    PreferredReading result;
    if (p < 0 || p >= n) return result;
    const Offset lo = std::max<Offset>(0, p - kSpan);
    const Offset hi = std::min(n, p + kSpan);
    StrippedTextRecoverer::Impl impl(encoding, p - lo, StrippedTextRecoverer::kMaxPending);
    std::vector<std::pair<Offset, Reading>> readings;
    impl.m_record = &readings;
    ByteString ignored;
    impl.Feed(std::string_view(text).substr(static_cast<std::size_t>(lo),
                                            static_cast<std::size_t>(hi - lo)),
              ignored);
    impl.Finish(ignored);
    for (const auto& [start, x] : readings) {
        if (start != p - lo) continue;
        result.length = x.len;
        result.bLeave = x.bLeave;
        // The field of the encoding's tool that offers exactly these bytes.
        if (p + 1 < n) {
            const CandidateSet cs = ComputeCandidates(tool, text, p);
            const std::string_view bytes(reinterpret_cast<const char*>(x.out.data()), x.len);
            for (int k = 0; k < cs.count; ++k) {
                if (cs.cand[k] == bytes) {
                    result.candidate = k + 1;
                    break;
                }
            }
        }
        break;
    }
    return result;
}

}  // namespace skarvel
