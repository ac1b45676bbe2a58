#include "recover/Recover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "base/Text.h"
#include "recover/CharModel.h"
#include "recover/MailLayout.h"
#include "repair/Candidates.h"

namespace skarvel {

using recover::CharId;
using recover::CharModel;

namespace {

// Readings kept alive per byte offset: more changes nothing measurable on
// real text and costs speed.
constexpr std::size_t kBeam = 4;
// But Western European words earn what they are worth only once they end,
// and with two or three accents a word's spellings outnumber four: the one
// that "téléchargés" needs was dropped for "tilichargis" long before. The
// margin keeps the readings few all the same: an eighth more of them, and
// the recovery about 15% slower.
constexpr std::size_t kLatinBeam = 16;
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
// offsets that for Japanese, Korean and Big5 (where a pair of ASCII bytes
// reads as a character in more ways than anywhere else, its trail bytes
// 0x40-0x7E never having been stripped). Simplified Chinese text, where
// ASCII words are rarer, wants a third of it (kSimplifiedCharBias: without
// any, manual pages and mail that run ASCII words up against the characters,
// "使用IP地址", read a pair of them as one character more often). A line end
// is not one of those guesses but the layout, priced on its own: it takes no
// bonus, or a stripped 0x8A lead byte would split a line at every other
// chance.
constexpr double kCharBias = -1.5;
constexpr double kSimplifiedCharBias = kCharBias / 3;
constexpr CharId kCarriageReturn = 0x0D;
// Two digits read as one Chinese character ("16" as 倍, "24" as 眼): Chinese
// technical text runs numbers into its characters ("16位", "24行"), more
// often than the model's training text showed, and the characters that
// digits strip from are common ones. Not for Korean, whose held-out text
// reads worse with it.
constexpr double kDigitPairCost = 2.0;
// A reading this much dearer than one that has read further is dropped.
constexpr double kAheadMargin = 4.0;
// What a word seen in training is worth, beside the character model: a
// word seen once this much, and more by the log of how often it was seen,
// as a word model would have it, up to a cap that leaves the character
// model the last word on what it knows well. In an alphabetic script, where
// every letter has a second reading, words are the better part of the
// evidence and a seen word earns more (EncodingRules).
constexpr double kKnownWordBonus = 2.0;
constexpr double kAlphabetKnownWordBonus = 4.0;
constexpr double kKnownWordPerLevel = 1.0 / 16;  // levels are 16 ln(count)
constexpr double kKnownWordMaxBonus = 8.0;
// A word the character model sees whole, with the spaces around it, needs
// no more than a nudge: counted fully, two short frequent words beat the
// longer one that a stripped letter split ("au_er" for "außer"). It earns
// the log of how often it was seen, up to this: no more for having been seen
// at all, or a rare one would tie with a common one ("mas" with "más",
// "дос" with "DOS").
constexpr int kWordLongerThanModel = 4;
constexpr double kShortWordBonus = 4.0;
// A word that the recovery spelt whole by setting high bits and that the
// training text never showed is more likely an identifier, an acronym or a
// word in ASCII (EAGAIN, getrandom, DMA, ID) than a word of the script,
// whose short words the training text shows all of.
constexpr double kMadeUpWordCost = 3.0;
// A Russian word of two letters or more has a vowel; one without, which the
// recovery spelt whole and training never showed, is a Latin acronym read
// into small Cyrillic letters ("SGR" as "сгр"), whose abbreviations training
// shows ("см", "млн").
constexpr double kWordWithoutVowelCost = 4.0;
// How a word ends, in its last four and five letters, as often as training
// showed words end so: half the log of each count. Spanish, French and
// Russian inflect, and a text shows few of a word's forms, but many words
// ending in "arán" or "osées" and few in "aran" or "osies", which the
// character model, three letters long, cannot weigh ("resolverán",
// "explosées", "радиосигналы" over "RADIOSIGNALY").
constexpr double kEndingPerLevel = 0.5 * kKnownWordPerLevel;
// A compound that training never showed whole, made of two words it showed
// ("Dienstüberwachung", and the French compounds that a manual page runs
// together where it lost their hyphen: "sousréseau"), earns this share of
// what its tail would earn alone: the whole of it would outbid the words
// seen whole that share their tail with a misspelt one ("désactivera" and
// "disactivera", both of "dis" and "activera").
constexpr double kCompoundShare = 0.5;
constexpr std::size_t kLongestCompound = 32;
// An identifier whose words the reading took from two scripts, one spelt by
// setting high bits and one left as it was (DEAD_процесс), is all but never
// what was sent: it costs about what the best-known word earns.
constexpr double kMixedIdentifierCost = kKnownWordMaxBonus;
// Two words that stripping makes alike ("esta" and "está", "mas" and "más")
// are told apart by their neighbours: a pair seen in training earns the log
// of how often, up to this.
constexpr double kWordPairMaxBonus = 6.0;
// A line end right after another, a blank line: common between paragraphs
// and around headers, but absent from the model's training lines.
constexpr double kBlankLineCost = 2.5;
// A line end right after an opening bracket: the model, trained on lines
// that were also broken at any character to teach it the mail that breaks
// them so, rates it like a break anywhere, yet text that is wrapped hardly
// ever breaks there (not once in ten thousand brackets of the training
// text as it was written), and Japanese typesetting forbids it. In
// Shift_JIS such a line end is often a stripped lead byte: "(\n" from
// "(\x8A" of "(株)".
constexpr double kLineEndAfterOpeningCost = 4.0;
// A line of three English words or more that a reading gives one single
// character of a two-byte script: an attribution ("On Sun, 28 Feb 1999,
// Hanako wrote:") whose first two letters GB2312 reads as 项. Text that mixes
// the two scripts has more than one (a word of the script is two or more
// characters); a line with one is about one in eighty of such lines in the
// Chinese training text, none in the manual pages.
constexpr double kLoneCharacterCost = 4.0;
// A guillemet closed on its line earns this; one left open costs this at
// the line's end.
constexpr double kGuillemetPairBonus = 4.0;
constexpr double kGuillemetLeftOpenCost = 2.0;
constexpr CharId kOpenGuillemet = 0xAB;  // in Windows-1252
constexpr CharId kCloseGuillemet = 0xBB;
// A bracket closed on its line earns this; one left open costs this at the
// line's end.
constexpr double kBracketPairBonus = 3.0;
constexpr double kBracketLeftOpenCost = 3.0;
// A space or tab that indents a line, which the model's training lines,
// trimmed, never began with; the line is read on as if it began there.
constexpr double kIndentCost = 2.5;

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
    // Within a word in capitals ("LÉGALE") the case tells nothing, and the
    // model saw few such words: a capital after two capitals costs what the
    // small letters would. (After one, the pair may be no word's: "-- \nT"
    // is not "-- ŠT".) Not in KOI8-R, whose stripping turns small Cyrillic
    // letters into Latin capitals: there the case is what tells a Latin
    // acronym (DMA) from a Russian word.
    bool bFoldCapitals = false;
    double knownWordBonus = kKnownWordBonus;
    std::size_t beam = kBeam;
    // What reading two digits as one character costs (see kDigitPairCost).
    double digitPairCost = 0.0;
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
        case StrippedEncoding::Gb2312: {
            EncodingRules rules{Layout::Euc94, Script::SimplifiedChinese, kSimplifiedCharBias};
            rules.digitPairCost = kDigitPairCost;
            return rules;
        }
        case StrippedEncoding::Big5: {
            EncodingRules rules{Layout::Big5, Script::TraditionalChinese};
            rules.digitPairCost = kDigitPairCost;
            return rules;
        }
        case StrippedEncoding::Koi8R:
            return {
                Layout::SingleByte,     Script::Cyrillic, 0.0, kSingleByteIntactLinePenalty, false,
                kAlphabetKnownWordBonus};
        case StrippedEncoding::Windows1252:
            break;
    }
    return {Layout::SingleByte,      Script::Latin, 0.0, kSingleByteIntactLinePenalty, true,
            kAlphabetKnownWordBonus, kLatinBeam};
}

enum LineEnd : std::uint8_t { kLf, kCrLf, kLoneCr, kLineEndKinds };

// The line ends a reading has taken so far, by kind.
struct LineEndCounts {
    std::array<std::uint32_t, kLineEndKinds> n{};
    // A mail's headers often keep other line ends than its body, which a
    // mail program stored on its own: the first blank line starts afresh.
    bool bPastFirstBlankLine = false;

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

constexpr CharModel::Context kUnknownContext = CharModel::kNoContext - 1;

// The costs a model gave, by their three characters, and its pairs, by their
// two: text repeats them so often that the last ones, kept in tables that
// stay in the cache, answer most lookups. A cost depends on the characters
// and the model alone, so every recoverer of a model on a thread shares its
// tables: automatic repair reads a message through a recoverer for every
// region and encoding it tries, over a thousand for 64 KB, and each asked
// the model again for the triples the last one had.
struct CostMemo {
    // The tables start small and grow with the misses: a short text needs
    // no tables sized for a long one. A text of many different triples (any
    // Chinese text, or Russian) misses mostly for want of room early on:
    // once the misses since the last growth would fill a quarter of the
    // slots, growing costs less than the misses it saves. What the tables
    // hold moves to the larger ones.
    static constexpr int kFirstBits = 8;
    static constexpr int kMaxBits = 16;
    int bits = kFirstBits;
    int shift = 64 - kFirstBits;  // of a hash, to a slot
    std::size_t misses = 0;       // of the triples, since the last growth

    struct PairSlot {
        std::uint32_t key = 0xFFFFFFFFu;
        CharModel::Context value = CharModel::kNoContext;
    };
    struct TripleSlot {
        std::uint64_t key = ~std::uint64_t{0};
        double cost = 0;
    };
    std::vector<PairSlot> pairs = std::vector<PairSlot>(std::size_t{1} << kFirstBits);
    std::vector<TripleSlot> triples = std::vector<TripleSlot>(std::size_t{1} << kFirstBits);
    // What the model says of a word, by its hash: the readings of a text
    // end the same words again and again, and the lexicon's tables lie far.
    struct WordSlot {
        std::uint32_t word = 0;
        std::int16_t level = 0;
        std::int16_t endings = -1;  // the levels of its endings; -1: empty slot
        // The level of the longest word seen that the word ends in, for a
        // compound never seen whole; -1 if none.
        std::int16_t tail = -1;
    };
    static constexpr int kWordBits = 13;
    std::array<WordSlot, std::size_t{1} << kWordBits> words{};

    std::size_t SlotOf(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> shift; }
    void GrowOnMisses() {
        const std::size_t slots = std::size_t{1} << bits;
        if (bits == kMaxBits || misses <= slots / 4) return;
        Grow();
    }
    void Grow() {
        misses = 0;
        bits = std::min(kMaxBits, bits + 2);
        shift = 64 - bits;
        std::vector<PairSlot> newPairs(std::size_t{1} << bits);
        for (const PairSlot& slot : pairs) {
            if (slot.key != PairSlot{}.key) newPairs[SlotOf(slot.key)] = slot;
        }
        pairs.swap(newPairs);
        std::vector<TripleSlot> newTriples(std::size_t{1} << bits);
        for (const TripleSlot& slot : triples) {
            if (slot.key != TripleSlot{}.key) newTriples[SlotOf(slot.key)] = slot;
        }
        triples.swap(newTriples);
    }

    // The tables of the model of a script, on this thread: the threads that
    // recover at once each keep their own, and none waits on a lock. They
    // last as long as the thread, at most 1.5 MB a model.
    static CostMemo& Of(recover::Script script) {
        constexpr std::size_t kScripts = static_cast<std::size_t>(recover::Script::Latin) + 1;
        thread_local std::array<std::unique_ptr<CostMemo>, kScripts> memos;
        auto& memo = memos[static_cast<std::size_t>(script)];
        if (!memo) memo = std::make_unique<CostMemo>();
        return *memo;
    }
};

constexpr std::uint8_t kNoGuillemet = 0;

struct Hyp {
    // In an order that leaves no padding: every extension copies one.
    double cost = 0;
    Offset pos = 0;  // where the reading ends
    // The closest other reading dropped on the way here: how much dearer it
    // was, and where it parted from this one.
    double margin = std::numeric_limits<double>::infinity();
    Offset closeFrom = 0;
    LineEndCounts lineEnds;
    // The last letters of the word, a byte each, for a model that knows how
    // words end (an alphabet's letters number below 256).
    std::uint64_t wordTail = 0;
    std::int32_t parent = -1;
    std::uint32_t prevWord = 0;  // the last word of two letters or more on the line
    std::uint32_t word = CharModel::kWordHashStart;
    // The pair (a b) in the model, where the cost memo missed on reading b
    // and so looked it up; kUnknownContext where it answered.
    CharModel::Context ctx = kUnknownContext;
    CharId a = recover::kNewline;
    CharId b = recover::kNewline;
    Reading reading;
    std::uint8_t wordLen = 0;     // letters of the word being read
    bool bRepairing : 1 = false;  // has changed a byte of an intact line
    bool bWordMadeUp : 1 = true;  // whether the reading changed every letter of the word
    bool bWordKept : 1 = true;    // whether it changed none
    // Words joined by underscores make an identifier, whose parts keep to
    // one script: whether the token has such a joint, a word the reading
    // spelt whole and one it left as it was.
    bool bJoined : 1 = false;
    bool bTokenSpelt : 1 = false;
    bool bTokenKept : 1 = false;
    // A guillemet the line has opened and not yet closed: « or ».
    std::uint8_t guillemet : 2 = kNoGuillemet;
    // On the line so far: characters read by setting high bits, up to 2,
    // and ASCII words left as they were, up to 3.
    std::uint8_t lineWide : 2 = 0;
    std::uint8_t lineWords : 2 = 0;
    // Brackets opened on the line and not yet closed, up to 3.
    std::uint8_t brackets : 2 = 0;
};
static_assert(sizeof(Hyp) <= 88);

}  // namespace

// A Viterbi search over the readings of a text that arrives in pieces.
class StrippedTextRecoverer::Impl {
public:
    Impl(StrippedEncoding encoding, Offset boundary, Offset maxPending)
        : m_rules(RulesOf(encoding)),
          m_model(CharModel::BuiltIn(m_rules.script)),
          m_bWords(m_model.HasWords()),
          m_bPairs(m_model.HasWordPairs()),
          m_lineStart(m_model.FindBigram(recover::kNewline, recover::kNewline)),
          m_boundary(boundary),
          m_maxPending(std::max<Offset>(maxPending, 512)) {
        m_hyps.push_back(Hyp{});
        m_hyps[0].ctx = m_lineStart;
        m_pending[0].push_back(0);
        FindBrackets();
        if (m_rules.layout == Layout::SingleByte) {
            for (int b = 0; b < 256; ++b) {
                const auto byte = static_cast<unsigned char>(b);
                Reading& leave = m_byteReadings[b][0];
                leave.out[0] = byte;
                leave.id = IdOf(&byte, 1);
                const auto high = static_cast<unsigned char>(b | 0x80);
                if (High(byte) || !m_model.Defined(high)) continue;
                Reading& set = m_byteReadings[b][1];
                set.out[0] = high;
                set.bLeave = false;
                set.id = high;
                m_bHighReading[b] = true;
                m_bHighLikely[b] = m_model.Seen(high) ||
                                   m_model.FoldedLetter(high) != CharModel::kNotLetter ||
                                   !m_model.Seen(leave.id);
            }
        }
    }

    // Readings are recorded instead of written, for PreferredReadingAt.
    std::vector<std::pair<Offset, Reading>>* m_record = nullptr;
    // A byte of the line a tool is walking through, -1 if none.
    Offset m_repairing = -1;

    void Feed(std::string_view piece, ByteString& out) {
        m_memo = &CostMemo::Of(m_rules.script);
        m_in.append(piece);
        // A text at hand long enough to fill larger tables gets them at
        // once, before the misses that would call for them.
        while (m_memo->bits < CostMemo::kMaxBits && End() - m_next >= (Offset{4} << m_memo->bits)) {
            m_memo->Grow();
        }
        while (m_next + 2 < End() && SeeLine()) Steps(std::min(m_lineEnd, End() - 2), out);
    }

    bool Ended() const { return m_bEnded; }

    void Finish(ByteString& out) {
        m_memo = &CostMemo::Of(m_rules.script);
        m_bEnded = true;
        while (m_next < End() && SeeLine()) Steps(std::min(m_lineEnd, End()), out);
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

    // A multipart boundary declared before the text.
    void KnowBoundary(std::string_view value) { m_mail.KnowBoundary(value); }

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
        // The line a tool is walking through is being repaired: its intact
        // bytes are the ones repaired so far.
        if (m_repairing >= m_next && m_repairing < m_lineEnd) {
            m_bIntactLine = false;
            m_lastIntact = -1;
        }
        const bool bLineStart = m_bAtLineStart;
        m_bAtLineStart = m_in[lf] == '\n';
        MarkLayout(from, lf + 1, bLineStart);
        if (bLineStart && InLayout(m_next)) DropReadingsInto(m_next);
        return true;
    }

    // A line that starts with layout (an attachment's base64 after a blank
    // line) was read before its layout was known: the line end before it,
    // as a stripped lead byte, took its first byte as a trail ("\nJ6Cu" as
    // "開6Cu"). Those readings go.
    void DropReadingsInto(Offset start) {
        for (Offset q = start + 1; q < start + 3; ++q) {
            auto& bucket = m_pending[q & 3];
            auto& best = m_best[q & 3];
            best.fill(kNone);
            std::size_t keep = 0;
            for (const std::int32_t x : bucket) {
                const Hyp& h = m_hyps[x];
                if (h.pos != q || h.pos - h.reading.len >= start) {
                    bucket[keep++] = x;
                    best[Kind(h)] = std::min(best[Kind(h)], h.cost);
                }
            }
            bucket.resize(keep);
        }
    }

    // Which bytes of the line [from, end) of m_in are mail's layout.
    void MarkLayout(std::size_t from, std::size_t end, bool bLineStart) {
        m_mail.Read(std::string_view(m_in.data() + from, end - from), bLineStart, m_lineLayout);
        m_layoutFrom = m_origin + static_cast<Offset>(from);
    }
    bool InLayout(Offset p) const {
        // One comparison where the line has none, as most have.
        const auto i = static_cast<std::uint64_t>(p - m_layoutFrom);
        return i < m_lineLayout.leave.size() && m_lineLayout.leave[static_cast<std::size_t>(i)];
    }
    // Whether a table of codes says the byte at p lost its high bit.
    bool SetHighAt(Offset p) const {
        const auto& at = m_lineLayout.setHigh;
        return !at.empty() && std::find(at.begin(), at.end(),
                                        static_cast<std::size_t>(p - m_layoutFrom)) != at.end();
    }
    unsigned char At(Offset i) const { return static_cast<unsigned char>(m_in[i - m_origin]); }

    // The character that n bytes form, n from 1 to 3.
    CharId IdOf(const unsigned char* b, int n) const {
        // The training text has its tabs as spaces.
        if (n == 1 && b[0] < 0x80) return b[0] == 0x09 ? CharId{0x20} : b[0];
        return HighIdOf(b, n);
    }
    // The rest, out of line: ASCII is most of any text.
    [[gnu::noinline]] CharId HighIdOf(const unsigned char* b, int n) const {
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
            case Layout::Big5:
                return n == 2 ? WideId(b[0], b[1]) : none;
        }
        return m_model.Defined(id) ? id : none;
    }
    // What EucCharId gives for a lead byte 0xA1-0xFE and a trail byte,
    // without the call: the readings at nearly every byte ask for one.
    static CharId EucRowCell(unsigned char lead, unsigned char trail) {
        return In(trail, 0xA1, 0xFE) ? recover::EucJisCharId(lead, trail) : recover::kNoChar;
    }
    // The character that a lead and a trail byte form in Korean or Chinese.
    // Inline: the readings at every stripped byte ask for two.
    CharId WideId(unsigned char lead, unsigned char trail) const {
        const CharId none = m_model.NoChar();
        CharId id = none;
        if (m_rules.layout == Layout::Euc94) {
            if (In(lead, 0xA1, 0xFE) && In(trail, 0xA1, 0xFE)) {
                id = static_cast<CharId>(recover::kWideBase + (lead - 0xA1) * 94 + trail - 0xA1);
            }
        } else if (In(lead, 0x81, 0xFE) && (In(trail, 0x40, 0x7E) || In(trail, 0xA1, 0xFE))) {
            const int t = trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63;
            id = static_cast<CharId>(recover::kWideBase + (lead - 0x81) * recover::kBig5Trails + t);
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
    static constexpr CharId kUnknownId = 0xFFFF;
    int ReadingsAt(Offset p, std::array<Reading, 4>& r) const {
        if (m_rules.layout == Layout::SingleByte) return SingleByteReadingsAt(p, r);
        // Shift_JIS reads its own way; the others' stripped bytes (but
        // EUC-JP's single shifts) the short way.
        if (m_rules.layout != Layout::ShiftJis && !High(At(p)) &&
            (m_rules.layout != Layout::EucJp || (At(p) != 0x0E && At(p) != 0x0F))) {
            return WideReadingsAt(p, r);
        }
        unsigned char b[3] = {};
        const int avail = static_cast<int>(std::min<Offset>(3, End() - p));
        for (int j = 0; j < avail; ++j) b[j] = At(p + j);
        const int maxLen = MaxLengthAt(p);

        Reading& leave = r[0];
        leave = Reading{};
        if (High(b[0])) {
            const int len = IntactLength(b, avail);
            if (len <= maxLen) leave.len = static_cast<std::uint8_t>(len);
        }
        for (int j = 0; j < leave.len; ++j) leave.out[j] = b[j];
        leave.id = IdOf(leave.out.data(), leave.len);
        if (High(b[0]) || p < m_lastIntact || InLayout(p)) return 1;

        int n = 1;
        // Later bytes of a reading must have lost their high bit too (an
        // intact byte belongs to its own character); `set` says which do.
        const auto add = [&](std::initializer_list<unsigned char> out, CharId id = kUnknownId) {
            const int len = static_cast<int>(out.size());
            if (len > maxLen || len > avail) return;
            Reading x;
            x.len = static_cast<std::uint8_t>(len);
            std::copy(out.begin(), out.end(), x.out.begin());
            for (int j = 1; j < len; ++j) {
                if (High(b[j]) || InLayout(p + j)) return;
            }
            x.bLeave = false;
            if (id == kUnknownId) {
                // Every reading here sets a high bit; for Japanese, straight
                // to the numbering.
                id = m_rules.layout == Layout::ShiftJis ? recover::SjisCharId(x.out.data(), len)
                                                        : HighIdOf(x.out.data(), len);
            }
            x.id = id;
            r[n++] = x;
        };
        const unsigned char h0 = b[0] | 0x80;
        const unsigned char h1 = b[1] | 0x80;
        switch (m_rules.layout) {
            case Layout::EucJp:
                // The tools offer nothing at the last byte.
                if (avail < 2) break;
                if (In(b[0], 0x21, 0x7E)) {
                    add({h0, h1}, EucRowCell(h0, h1));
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
            case Layout::SingleByte:  // SingleByteReadingsAt reads these
            case Layout::Euc94:       // and WideReadingsAt these
            case Layout::Big5:
                break;
        }
        return n;
    }

    // The longest reading that may start at p: none may cross the offset a
    // tool window asks about.
    int MaxLengthAt(Offset p) const {
        return m_boundary != kNoBoundary && p < m_boundary
                   ? static_cast<int>(std::min<Offset>(3, m_boundary - p))
                   : 3;
    }

    // The same for a stripped byte in Korean, Chinese or EUC-JP (but its
    // single shifts): the byte as it is, and the characters that it and the
    // byte after it make as a stripped lead and trail, read straight from
    // the two bytes at nearly every byte.
    int WideReadingsAt(Offset p, std::array<Reading, 4>& r) const {
        const char* const from = m_in.data() + (p - m_origin);
        const auto b0 = static_cast<unsigned char>(from[0]);
        r[0] = Reading{};
        r[0].out[0] = b0;
        r[0].id = IdOf(&b0, 1);
        if (p < m_lastIntact || End() - p < 2 || MaxLengthAt(p) < 2 || InLayout(p) ||
            InLayout(p + 1)) {
            return 1;
        }
        const auto b1 = static_cast<unsigned char>(from[1]);
        if (High(b1)) return 1;
        const auto h0 = static_cast<unsigned char>(b0 | 0x80);
        const auto h1 = static_cast<unsigned char>(b1 | 0x80);
        if (m_rules.layout == Layout::EucJp) {
            // The tools' candidate, whether or not the pair is a character.
            if (!In(b0, 0x21, 0x7E)) return 1;
            Reading& x = r[1];
            x = Reading{};
            x.len = 2;
            x.out = {h0, h1, 0};
            x.bLeave = false;
            x.id = EucRowCell(h0, h1);
            return 2;
        }
        int n = 1;
        const auto add = [&](unsigned char trail, CharId id) {
            if (id == m_model.NoChar()) return;
            Reading& x = r[n++];
            x = Reading{};
            x.len = 2;
            x.out = {h0, trail, 0};
            x.bLeave = false;
            x.id = id;
        };
        // Big5 trails 0x40-0x7E never had a high bit to lose: the trail as
        // it is and with its high bit both make a character. Of these
        // twins, one that training never showed is not offered where the
        // other is one it showed: it all but never wins, and most of a
        // rare character's twins are common ones.
        if (m_rules.layout == Layout::Big5) {
            const CharId low = WideId(h0, b1);
            const CharId high = WideId(h0, h1);
            const bool bSeenLow = m_model.Seen(low);
            const bool bSeenHigh = m_model.Seen(high);
            if (bSeenLow || !bSeenHigh) add(b1, low);
            if (bSeenHigh || !bSeenLow) add(h1, high);
            return n;
        }
        add(h1, WideId(h0, h1));
        return n;
    }

    // The same for a single-byte encoding, where every reading is one byte:
    // the byte as it is, and with its high bit if that is a character.
    int SingleByteReadingsAt(Offset p, std::array<Reading, 4>& r) const {
        const unsigned char b = At(p);
        r[0] = m_byteReadings[b][0];
        if (!m_bHighReading[b] || p < m_lastIntact || InLayout(p)) return 1;
        if (SetHighAt(p)) {
            r[0] = m_byteReadings[b][1];
            return 1;
        }
        if (!m_bHighLikely[b]) return 1;
        r[1] = m_byteReadings[b][1];
        return 2;
    }
    // Both readings of every byte, for a single-byte encoding: whether the
    // byte with its high bit set is a character is asked once, not at every
    // byte.
    std::array<std::array<Reading, 2>, 256> m_byteReadings{};
    std::array<bool, 256> m_bHighReading{};
    // A sign or a space that training never showed (a box-drawing
    // character of KOI8-R, a no-break space) is all but never what a
    // stripped byte was, where the byte as it stands is a character that
    // training showed: there it is offered only where a table of codes says
    // the byte lost its high bit. A control byte, which training never
    // showed either, keeps its other reading (a stripped '·' of KOI8-R), and
    // letters are offered all the same: a name may hold one that training
    // lacked.
    std::array<bool, 256> m_bHighLikely{};

    static bool AfterCr(const Hyp& h) {
        return h.reading.id == kCarriageReturn && h.reading.len == 1;
    }

    // Readings that have started to repair an intact line paid a price at
    // once that the others beside them may pay a little later, or never: the
    // two kinds are pruned each against its own, so that neither the
    // stripped rest of a line repaired half by hand nor the reading that
    // leaves an intact line as it is gets crowded out by the other.
    static int Kind(const Hyp& h) { return h.bRepairing ? 1 : 0; }
    static constexpr double kNone = std::numeric_limits<double>::infinity();
    // The readings ending at q are gone: none is the lowest cost there.
    void Empty(Offset q) {
        m_pending[q & 3].clear();
        m_best[q & 3].fill(kNone);
    }
    void Add(const Hyp& h) {
        auto& bucket = m_pending[h.pos & 3];
        // What Step would prune anyway is not kept at all.
        double& best = m_best[h.pos & 3][Kind(h)];
        best = std::min(best, h.cost);
        if (h.cost > best + kPruneMargin) return;
        for (int i : bucket) {
            Hyp& o = m_hyps[i];
            // A CR leaves the context as it was, so whether one was just
            // read is part of the state.
            if (o.word == h.word && o.a == h.a && o.b == h.b && o.bRepairing == h.bRepairing &&
                AfterCr(o) == AfterCr(h) && o.wordLen == h.wordLen && o.prevWord == h.prevWord &&
                o.bJoined == h.bJoined && o.bTokenSpelt == h.bTokenSpelt &&
                o.bTokenKept == h.bTokenKept && o.lineWide == h.lineWide &&
                o.lineWords == h.lineWords && o.guillemet == h.guillemet &&
                o.brackets == h.brackets) {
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
            margin < m_explainBelow ? m_hyps[CommonAncestor(o.parent, h.parent)].pos : Offset{-1};
        if (h.cost < o.cost) o = h;
        if (from >= 0 && margin < o.margin) {
            o.margin = margin;
            o.closeFrom = from;
        }
    }

    // The cost of c after the context of h. The model was trained on lines
    // of text and knows nothing of the layout that mail adds around them, so
    // that part comes from the structure of the text instead.
    // bc: the pair (h.b c) where it was looked up, else kUnknownContext.
    double CharCost(const Hyp& h, CharId c, CharModel::Context& bc) {
        bc = kUnknownContext;
        if (c == recover::kNewline && h.b == recover::kNewline) return kBlankLineCost;
        // The cost depends on the three characters alone (the pairs are
        // theirs), so it is kept whole.
        const std::uint64_t key = std::uint64_t{h.a} << 32 | std::uint64_t{h.b} << 16 | c;
        auto& slot = m_memo->triples[m_memo->SlotOf(key)];
        if (slot.key != key) {
            slot = {key, ModelCost(h.a, h.b, c, h.ctx, bc)};
            ++m_memo->misses;
        }
        return slot.cost;
    }
    // Apart, so that what the memo answers stays small enough to inline.
    // The pairs are looked up only here: most costs come from the memo, and
    // a reading dropped at once never needs its pair.
    [[gnu::noinline]] double ModelCost(CharId a, CharId b, CharId c, CharModel::Context ab,
                                       CharModel::Context& bc) {
        if (m_rules.bFoldCapitals) {
            const CharId fb = m_model.FoldedLetter(b);
            const CharId fc = m_model.FoldedLetter(c);
            const CharId fa = m_model.FoldedLetter(a);
            if (fa != CharModel::kNotLetter && fb != CharModel::kNotLetter &&
                fc != CharModel::kNotLetter && fa != a && fb != b && fc != c) {
                const CharModel::Context fab = Pair(fa, fb);
                bc = kUnknownContext;  // the pair of the letters as they are, looked up next time
                return m_model.CostWith(m_model.TrigramCost(fab, fc), fab, Pair(fb, fc), fa, fb,
                                        fc);
            }
        }
        if (ab == kUnknownContext) ab = Pair(a, b);
        bc = Pair(b, c);
        // A trigram is stored only where its last pair is: most readings
        // that a search tries are pairs never seen, whose row needs no search.
        const int tri = bc != CharModel::kNoContext ? m_model.TrigramCost(ab, c) : -1;
        return m_model.CostWith(tri, ab, bc, a, b, c);
    }

    // Hypothesis i followed by reading x, which starts at p.
    Hyp Extend(std::int32_t i, const Reading& x, Offset p) {
        const Hyp& h = m_hyps[i];
        Hyp next = h;
        next.parent = i;
        next.pos = p + x.len;
        next.reading = x;
        next.margin = std::numeric_limits<double>::infinity();
        next.closeFrom = 0;
        if (AfterCr(h) && x.id != recover::kNewline) {
            // The CR before ended a line of its own.
            CharModel::Context ignored;
            next.cost += LineEndCost(next, kLoneCr) + CharCost(h, recover::kNewline, ignored);
            if (m_bGuillemets) PairGuillemets(next, recover::kNewline);
            if (!m_bracket.empty()) PairBrackets(next, recover::kNewline);
            if (m_bWords) ReadWord(next, recover::kNewline, false);
            EndLine(next);
            next.a = next.b = recover::kNewline;
            next.ctx = m_lineStart;
            next.bRepairing = false;
        }
        if (x.id == kCarriageReturn) {
            // What follows tells whether it ends the line or begins a CR LF;
            // the context stays as it was until then.
            return next;
        }
        if (x.id == ' ' && x.bLeave && next.b == recover::kNewline && next.a == recover::kNewline) {
            next.cost += kIndentCost;
            return next;
        }
        if (x.id == recover::kNewline) {
            const LineEnd kind = AfterCr(h) ? kCrLf : kLf;
            if (h.b == recover::kNewline && !next.lineEnds.bPastFirstBlankLine) {
                // The blank line that ends a mail's headers may keep their
                // line end or the body's: as likely one as the other.
                const LineEndCounts before = next.lineEnds;
                next.lineEnds = {};
                next.lineEnds.bPastFirstBlankLine = true;
                next.cost -= std::log(
                    (std::exp(-before.Cost(kind)) + std::exp(-next.lineEnds.Cost(kind))) / 2);
                ++next.lineEnds.n[kind];
            } else {
                next.cost += LineEndCost(next, kind);
            }
            if (Opens(h.b)) next.cost += kLineEndAfterOpeningCost;
        }
        CharModel::Context bc;
        next.cost +=
            CharCost(next, x.id, bc) + (x.id == recover::kNewline ? 0.0 : m_rules.charBias);
        if (x.id == m_model.NoChar()) next.cost += kNoCharPenalty;
        if (m_rules.digitPairCost > 0 && !x.bLeave && x.len == 2 &&
            IsAsciiDigit(static_cast<char>(x.out[0] & 0x7F)) &&
            IsAsciiDigit(static_cast<char>(x.out[1] & 0x7F))) {
            next.cost += m_rules.digitPairCost;
        }
        if (m_bCountLine && !x.bLeave && next.lineWide < 2) ++next.lineWide;
        if (m_bIntactLine && !x.bLeave && !next.bRepairing) {
            next.cost += m_rules.intactLinePenalty;
            next.bRepairing = true;
        }
        if (m_bGuillemets) PairGuillemets(next, x.id);
        if (!m_bracket.empty()) PairBrackets(next, x.id);
        if (m_bWords) ReadWord(next, x.id, !x.bLeave);
        // Every line starts afresh, as the model was trained.
        if (x.id == recover::kNewline) {
            EndLine(next);
            next.a = next.b = recover::kNewline;
            next.ctx = m_lineStart;
            next.bRepairing = false;
        } else {
            next.a = next.b;
            next.b = x.id;
            next.ctx = bc;
        }
        return next;
    }

    // Guillemets pair up on a line, whichever way round they stand (French
    // «…», German »…«): stripped, » is ';' and « '+', which the model, seeing
    // three characters, reads either way.
    static void PairGuillemets(Hyp& h, CharId c) {
        if (c == kOpenGuillemet || c == kCloseGuillemet) {
            const std::uint8_t kind = c == kOpenGuillemet ? 1 : 2;
            if (h.guillemet != kNoGuillemet && h.guillemet != kind) {
                h.cost -= kGuillemetPairBonus;
                h.guillemet = kNoGuillemet;
            } else {
                h.guillemet = kind;
            }
        } else if (c == recover::kNewline) {
            if (h.guillemet != kNoGuillemet) h.cost += kGuillemetLeftOpenCost;
            h.guillemet = kNoGuillemet;
        }
    }

    // Brackets pair up on a line, as wrapped text seldom breaks a short aside
    // in brackets: a stripped byte read into a bracket, or a bracket read
    // into a character or a line end ("(幹)" as "(\n2)"), leaves
    // one unpaired.
    void PairBrackets(Hyp& h, CharId c) const {
        const std::uint8_t kind = BracketOf(c);
        if (kind == kOpens) {
            if (h.brackets < 3) ++h.brackets;
        } else if (kind == kCloses) {
            if (h.brackets > 0) {
                --h.brackets;
                h.cost -= kBracketPairBonus;
            }
        } else if (c == recover::kNewline) {
            // Right after the bracket, kLineEndAfterOpeningCost has its say.
            if (h.brackets > 0 && !Opens(h.b)) h.cost += kBracketLeftOpenCost;
            h.brackets = 0;
        }
    }

    // The line ends: a line of English words that the reading gave a single
    // character of the script is dear (see kLoneCharacterCost).
    static void EndLine(Hyp& h) {
        if (h.lineWide == 1 && h.lineWords >= 3) h.cost += kLoneCharacterCost;
        h.lineWide = 0;
        h.lineWords = 0;
    }
    // The cost of a line end of this kind after the ones the hypothesis
    // has taken, which it then counts.
    static double LineEndCost(Hyp& h, LineEnd kind) {
        const double cost = h.lineEnds.Cost(kind);
        ++h.lineEnds.n[kind];
        return cost;
    }

    // Expands every position up to `end`, in a line whose kind is known.
    void Steps(Offset end, ByteString& out) {
        while (m_next < end) Step(out);
    }
    [[gnu::always_inline]] void Step(ByteString& out) {
        const Offset p = m_next++;
        auto& bucket = m_pending[p & 3];
        if (bucket.empty()) return;  // inside an intact character
        // A reading that has covered more of the text at a lower cost already
        // rules out those that are still behind it and far dearer: at every
        // other byte of a run of two-byte characters they read half of one.
        // (In a single-byte encoding none is ever ahead.)
        if (m_rules.layout != Layout::SingleByte) {
            std::array<double, 2> ahead = m_best[(p + 1) & 3];
            for (int d = 2; d < 4; ++d) {
                for (int k = 0; k < 2; ++k) ahead[k] = std::min(ahead[k], m_best[(p + d) & 3][k]);
            }
            if (ahead[0] < kNone || ahead[1] < kNone) {
                std::size_t keep = 0;
                for (const std::int32_t x : bucket) {
                    const Hyp& h = m_hyps[x];
                    if (!(h.cost > ahead[Kind(h)] + kAheadMargin)) bucket[keep++] = x;
                }
                if (keep == 0) {
                    Empty(p);
                    return;
                }
                bucket.resize(keep);
            }
        }
        if (bucket.size() > 1) {
            const auto before = [&](int x, int y) {
                const Hyp& a = m_hyps[x];
                const Hyp& b = m_hyps[y];
                return Kind(a) != Kind(b) ? Kind(a) < Kind(b) : a.cost < b.cost;
            };
            // A bucket holds a few readings: an insertion sort, which is
            // what std::sort does for up to 16 and orders ties alike.
            if (bucket.size() <= 16) {
                for (std::size_t i = 1; i < bucket.size(); ++i) {
                    const std::int32_t x = bucket[i];
                    std::size_t j = i;
                    for (; j > 0 && before(x, bucket[j - 1]); --j) bucket[j] = bucket[j - 1];
                    bucket[j] = x;
                }
            } else {
                std::sort(bucket.begin(), bucket.end(), before);
            }
            std::size_t keep = 0;
            std::array<std::size_t, 2> kept{};
            double limit = 0;
            for (std::size_t i = 0; i < bucket.size(); ++i) {
                const Hyp& h = m_hyps[bucket[i]];
                const int kind = Kind(h);
                if (kept[kind] == 0) limit = h.cost + kPruneMargin;
                if (kept[kind] == m_rules.beam || h.cost > limit) continue;
                ++kept[kind];
                bucket[keep++] = bucket[i];
            }
            bucket.resize(keep);
        }
        std::array<Reading, 4> readings;
        const int n = ReadingsAt(p, readings);
        m_from.swap(bucket);
        Empty(p);
        for (const std::int32_t i : m_from) {
            for (int k = 0; k < n; ++k) Add(Extend(i, readings[k], p));
        }
        if (m_next - m_base >= m_checkAt) {
            Settle(out);
            m_memo->GrowOnMisses();
        }
    }

    CharModel::Context Pair(CharId b, CharId c) {
        const std::uint32_t key = std::uint32_t{b} << 16 | c;
        auto& slot = m_memo->pairs[m_memo->SlotOf(key)];
        if (slot.key != key) slot = {key, m_model.FindBigram(b, c)};
        return slot.value;
    }

    // Follows the word that the readings spell; a finished word seen in
    // training earns a bonus.
    void ReadWord(Hyp& h, CharId c, bool bChanged) const {
        const CharId folded = m_model.FoldedLetter(c);
        if (folded != CharModel::kNotLetter) {
            h.word = CharModel::WordHash(h.word, folded);
            h.wordTail = h.wordTail << 8 | (folded & 0xFF);
            if (h.wordLen < 255) ++h.wordLen;
            // A letter changed ends the word's being kept, one left as it
            // was its being made up: one flag to clear, not two to work out.
            if (bChanged) {
                h.bWordKept = false;
            } else {
                h.bWordMadeUp = false;
            }
            return;
        }
        if (h.wordLen >= 2) {
            EndWord(h);
            if (m_bCountLine && h.bWordKept && h.lineWords < 3) ++h.lineWords;
        }
        // The flags are read into locals and written back together: the
        // compiler would otherwise store one byte of them and load two just
        // after, a load the store cannot feed, on every word's end.
        bool bSpelt = h.bTokenSpelt;
        bool bKept = h.bTokenKept;
        bool bJoined = h.bJoined;
        if (h.wordLen > 0) {
            bSpelt = bSpelt || h.bWordMadeUp;
            bKept = bKept || h.bWordKept;
        }
        if (c == '_') {
            bJoined = true;
        } else {
            // An identifier half read into the script (DEAD_процесс).
            if (bJoined && bSpelt && bKept) h.cost += kMixedIdentifierCost;
            bJoined = bSpelt = bKept = false;
        }
        if (c == recover::kNewline) h.prevWord = 0;
        h.word = CharModel::kWordHashStart;
        h.wordTail = 0;
        h.wordLen = 0;
        h.bWordMadeUp = true;
        h.bWordKept = true;
        h.bJoined = bJoined;
        h.bTokenSpelt = bSpelt;
        h.bTokenKept = bKept;
    }
    // The bonus or cost of the word of two letters or more that h has read.
    // Out of line: most characters end no such word.
    [[gnu::noinline]] void EndWord(Hyp& h) const {
        auto& slot = m_memo->words[(h.word * 0x9E3779B9u) >> (32 - CostMemo::kWordBits)];
        if (slot.word != h.word || slot.endings < 0) {
            slot = {h.word, static_cast<std::int16_t>(m_model.WordLevel(h.word)),
                    static_cast<std::int16_t>(EndingLevels(h))};
            if (slot.level < 0) slot.tail = static_cast<std::int16_t>(TailWordLevel(h));
        }
        const int level = slot.level;
        if (level >= 0) {
            h.cost -= h.wordLen < kWordLongerThanModel
                          ? std::min(kShortWordBonus, level * kKnownWordPerLevel)
                          : std::min(kKnownWordMaxBonus,
                                     m_rules.knownWordBonus + level * kKnownWordPerLevel);
        } else {
            if (slot.tail >= 0) {
                h.cost -= kCompoundShare *
                          std::min(kKnownWordMaxBonus,
                                   m_rules.knownWordBonus + slot.tail * kKnownWordPerLevel);
            }
            if (h.bWordMadeUp) {
                h.cost += kMadeUpWordCost;
                if (m_rules.script == recover::Script::Cyrillic && !HasCyrillicVowel(h)) {
                    h.cost += kWordWithoutVowelCost;
                }
            }
        }
        // Every long word, seen or not, by its ending: a bonus for unseen
        // words alone would outbid the words seen.
        h.cost -= kEndingPerLevel * slot.endings;
        if (m_bPairs) {
            if (h.prevWord != 0) {
                const int pair = m_model.PairLevel(h.prevWord, h.word);
                if (pair >= 0) h.cost -= std::min(kWordPairMaxBonus, pair * kKnownWordPerLevel);
            }
            h.prevWord = h.word;
        }
    }

    // A compound never seen whole, whose head of four letters or more and
    // whose tail of five or more are words seen ("Dienstüberwachung",
    // "sousréseau"): the level of the longest such tail, else -1. Its
    // letters are read back along h's line of descent.
    int TailWordLevel(const Hyp& h) const {
        constexpr std::size_t kHead = 4;
        constexpr std::size_t kTail = 5;
        const std::size_t n = h.wordLen;
        if (m_rules.layout != Layout::SingleByte || n < kHead + kTail || n > kLongestCompound) {
            return -1;
        }
        std::array<CharId, kLongestCompound> letters;
        if (!WordLetters(h.parent, n, letters.data())) return -1;
        std::uint32_t head = CharModel::kWordHashStart;
        for (std::size_t k = 0; k < kHead; ++k) head = CharModel::WordHash(head, letters[k]);
        for (std::size_t from = kHead; from + kTail <= n; ++from) {
            if (from > kHead) head = CharModel::WordHash(head, letters[from - 1]);
            if (m_model.WordLevel(head) < 0) continue;
            std::uint32_t tail = CharModel::kWordHashStart;
            for (std::size_t k = from; k < n; ++k) tail = CharModel::WordHash(tail, letters[k]);
            const int level = m_model.WordLevel(tail);
            if (level >= 0) return level;
        }
        return -1;
    }

    // The n folded letters that hypothesis i and its ancestors read last,
    // the first of them to out[0], as far as a word goes; false where the
    // readings are gone. A CR read last is no letter: it waits for what
    // follows to tell whether it ends the line.
    bool WordLetters(std::int32_t i, std::size_t n, CharId* out) const {
        if (i > 0 && AfterCr(m_hyps[i])) i = m_hyps[i].parent;
        for (std::size_t k = n; k-- > 0;) {
            if (i == 0 && m_bDropped) {
                // The first hypothesis kept: the word that it ends.
                const std::size_t have = m_firstWordLength;
                if (have < k + 1) return false;
                std::copy(m_firstWord.begin() + (have - k - 1), m_firstWord.begin() + have, out);
                return true;
            }
            if (i <= 0) return false;
            out[k] = m_model.FoldedLetter(m_hyps[i].reading.id);
            i = m_hyps[i].parent;
        }
        return true;
    }

    // Whether the word h has read holds a Cyrillic vowel, in KOI8-R's small
    // letters, as the lexicon folds them; a word too long to tell does.
    static bool HasCyrillicVowel(const Hyp& h) {
        // ю а е и о я у ы э, by their offsets from 0xC0; and ё.
        constexpr std::uint32_t kVowels = 1u << 0 | 1u << 1 | 1u << 5 | 1u << 9 | 1u << 15 |
                                          1u << 17 | 1u << 21 | 1u << 25 | 1u << 28;
        if (h.wordLen > 8) return true;
        for (int k = 0; k < h.wordLen; ++k) {
            const auto v = static_cast<unsigned>(h.wordTail >> (8 * k) & 0xFF);
            if (v == 0xA3 || ((v & 0xE0) == 0xC0 && (kVowels >> (v & 0x1F) & 1) != 0)) return true;
        }
        return false;
    }

    // How often words end as the word h has read does (see CharModel; 0
    // for a model that does not say).
    int EndingLevels(const Hyp& h) const {
        if (h.wordLen < CharModel::kEndingsFrom) return 0;
        std::array<CharId, 5> tail;
        for (std::size_t i = 0; i < tail.size(); ++i) {
            tail[i] = static_cast<CharId>(h.wordTail >> (8 * (tail.size() - 1 - i)) & 0xFF);
        }
        return m_model.EndingLevels(tail.data(), tail.size());
    }

    // The live hypotheses, in a vector kept between calls.
    std::vector<std::int32_t>& Live() {
        m_live.clear();
        for (const auto& bucket : m_pending) {
            m_live.insert(m_live.end(), bucket.begin(), bucket.end());
        }
        return m_live;
    }

    // The newest hypothesis that both x and y descend from (or are).
    std::int32_t CommonAncestor(std::int32_t x, std::int32_t y) const {
        std::size_t steps = 0;
        return CommonAncestorWithin(x, y, steps, std::numeric_limits<std::size_t>::max());
    }
    // The same, the steps back counted on in `steps`; -1 once they pass
    // `budget`.
    std::int32_t CommonAncestorWithin(std::int32_t x, std::int32_t y, std::size_t& steps,
                                      std::size_t budget) const {
        // A parent always comes before its children, so the newer of the
        // two cannot be an ancestor of the other.
        while (x != y) {
            if (x > y) {
                x = m_hyps[x].parent;
            } else {
                y = m_hyps[y].parent;
            }
            if (++steps > budget) return -1;
        }
        return x;
    }
    // The same for every live hypothesis. Most of the time the live ones
    // parted a few bytes back, and walking each back to the ancestor found
    // so far is quickest; where they stay apart for long (text of no
    // language, which the model rates all alike), that walks every one back
    // to the ancestor of all, and past a budget the lines of descent are
    // walked together instead.
    std::int32_t LiveAncestor() {
        constexpr std::size_t kWalkBudget = 4096;
        std::int32_t ancestor = -1;
        std::size_t steps = 0;
        bool bFirst = true;
        for (const auto& bucket : m_pending) {
            for (const std::int32_t i : bucket) {
                ancestor = bFirst ? i : CommonAncestorWithin(ancestor, i, steps, kWalkBudget);
                if (ancestor < 0) return FarAncestor();
                bFirst = false;
            }
        }
        return bFirst ? m_root : ancestor;
    }
    // The same, each shared ancestor visited once: the newest first, as a
    // parent always comes before its children.
    std::int32_t FarAncestor() {
        auto& front = m_live;
        front.clear();
        for (const auto& bucket : m_pending) {
            front.insert(front.end(), bucket.begin(), bucket.end());
        }
        std::make_heap(front.begin(), front.end());
        while (true) {
            std::pop_heap(front.begin(), front.end());
            const std::int32_t newest = front.back();
            front.pop_back();
            // Others that reached the same one wait in the heap beside it.
            while (!front.empty() && front.front() == newest) {
                std::pop_heap(front.begin(), front.end());
                front.pop_back();
            }
            // Once the newest is alone, it is the ancestor of them all.
            if (front.empty()) return newest;
            front.push_back(m_hyps[newest].parent);
            std::push_heap(front.begin(), front.end());
        }
    }

    // Writes what every live hypothesis agrees on; past the pending limit,
    // what the best one says.
    void Settle(ByteString& out) {
        const std::int32_t ancestor = LiveAncestor();
        if (ancestor > m_root) Commit(ancestor, out);
        const Offset pending = m_next - m_base;
        if (pending > m_maxPending) {
            const auto& live = Live();
            const auto best = *std::min_element(live.begin(), live.end(), [&](int x, int y) {
                return m_hyps[x].cost < m_hyps[y].cost;
            });
            std::int32_t keep = best;
            while (m_hyps[keep].parent > m_root && m_hyps[keep].pos > m_next - 256) {
                keep = m_hyps[keep].parent;
            }
            for (Offset q = m_next; q < m_next + 4; ++q) {
                std::erase_if(m_pending[q & 3], [&](std::int32_t i) {
                    while (i > keep) i = m_hyps[i].parent;
                    return i != keep;
                });
                if (m_pending[q & 3].empty()) Empty(q);
            }
            if (keep > m_root) Commit(keep, out);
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
        // The readings cover the bytes from the old root to the new one.
        const Offset newBase = m_hyps[to].pos;
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(newBase - m_base));
        char* const w = out.data() + at;
        if (!m_record && !(m_explainBelow > 0)) {
            // Nothing is noted in order: each reading is written where it
            // lies, from the last back.
            for (std::int32_t i = to; i > m_root; i = m_hyps[i].parent) {
                const Reading& r = m_hyps[i].reading;
                char* const dst = w + (m_hyps[i].pos - r.len - m_base);
                dst[0] = static_cast<char>(r.out[0]);
                if (r.len > 1) dst[1] = static_cast<char>(r.out[1]);
                if (r.len > 2) dst[2] = static_cast<char>(r.out[2]);
            }
        } else {
            WriteInOrder(to, w);
        }
        m_base = newBase;
        // Written bytes are dropped only now and then, so a text fed whole
        // is not moved again at every step.
        const std::size_t written = static_cast<std::size_t>(m_base - m_origin);
        if (written >= 65536 && written >= m_in.size() / 2) {
            m_in.erase(0, written);
            m_origin = m_base;
        }
        m_root = to;
        m_checkAt = 64;
        // The hypotheses before the root are dropped only once they are the
        // larger part, so that the live ones are not moved and renumbered
        // at every commit. Most of the time only a handful are live, and
        // dropping the dead ones after a few hundred keeps the new ones
        // written where the last ones were, in the nearest cache, rather
        // than in hundreds of kilobytes the memo tables push out meanwhile.
        if (to < 256 || static_cast<std::size_t>(to) < m_hyps.size() / 2) return;
        // What a compound's letters are read back from (TailWordLevel).
        const std::size_t letters = std::min<std::size_t>(m_hyps[to].wordLen, kLongestCompound);
        std::array<CharId, kLongestCompound> word;
        m_firstWordLength =
            WordLetters(to, letters, word.data()) ? static_cast<std::uint8_t>(letters) : 0;
        m_firstWord = word;
        m_bDropped = true;
        m_hyps.erase(m_hyps.begin(), m_hyps.begin() + to);
        for (auto& h : m_hyps) h.parent = h.parent >= to ? h.parent - to : -1;
        for (auto& bucket : m_pending) {
            for (auto& i : bucket) i -= to;
        }
        m_root = 0;
    }

    // Commit's writing along the path from the root to hypothesis `to`,
    // in order, for readings being recorded or close calls being noted.
    void WriteInOrder(std::int32_t to, char* w) {
        auto& path = m_path;
        path.clear();
        for (std::int32_t i = to; i > m_root; i = m_hyps[i].parent) path.push_back(i);
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Hyp& h = m_hyps[*it];
            if (m_record) m_record->emplace_back(h.pos - h.reading.len, h.reading);
            if (h.margin < m_explainBelow) NoteUncertain({h.closeFrom, h.pos, h.margin});
            const Reading& r = h.reading;
            w[0] = static_cast<char>(r.out[0]);
            if (r.len > 1) w[1] = static_cast<char>(r.out[1]);
            if (r.len > 2) w[2] = static_cast<char>(r.out[2]);
            w += r.len;
        }
    }

    // The brackets of the encoding: a line end after an opening one is dear,
    // and they pair up on a line. Alphabetic text is wrapped at spaces, which
    // the model of its script learnt, and needs none. A brace ends many a line
    // of code.
    void FindBrackets() {
        // (, 「, 『, 【, 〔, [, {, 〈, 《 in full width
        std::string_view wide;
        switch (m_rules.layout) {
            case Layout::EucJp:
                wide = "\xA1\xCA\xA1\xD6\xA1\xD8\xA1\xDA\xA1\xCC\xA1\xCE\xA1\xD0\xA1\xD2\xA1\xD4";
                break;
            case Layout::ShiftJis:
                wide = "\x81\x69\x81\x75\x81\x77\x81\x79\x81\x6B\x81\x6D\x81\x6F\x81\x71\x81\x73";
                break;
            case Layout::Euc94:  // KS X 1001 and GB 2312 put them alike, but for 【
                wide =
                    m_rules.script == recover::Script::Korean
                        ? "\xA3\xA8\xA1\xB8\xA1\xBA\xA1\xBC\xA1\xB2\xA3\xDB\xA3\xFB\xA1\xB4\xA1\xB6"
                        : "\xA3\xA8\xA1\xB8\xA1\xBA\xA1\xBE\xA1\xB2\xA3\xDB\xA3\xFB\xA1\xB4\xA1"
                          "\xB6";
                break;
            case Layout::Big5:  // it has no full-width [
                wide = "\xA1\x5D\xA1\x75\xA1\x79\xA1\x69\xA1\x65\xA1\x61\xA1\x71\xA1\x6D";
                break;
            case Layout::SingleByte:
                return;
        }
        // Each closes with the next character of its encoding, ASCII's [ with
        // the one after.
        m_bracket.assign(m_model.NoChar() + 1u, 0);
        const auto add = [&](CharId c) {
            m_bracket[c] = kOpens;
            m_bracket[c == '[' ? c + 2 : c + 1] = kCloses;
        };
        for (const char c : std::string_view("([")) add(static_cast<CharId>(c));
        for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
            add(IdOf(reinterpret_cast<const unsigned char*>(wide.data() + i), 2));
        }
    }
    std::uint8_t BracketOf(CharId c) const { return c < m_bracket.size() ? m_bracket[c] : 0; }
    bool Opens(CharId c) const { return BracketOf(c) == kOpens; }

    EncodingRules m_rules;
    const CharModel& m_model;
    // Read line by line, as the lines are seen.
    recover::MailLayout m_mail{m_rules.layout == Layout::SingleByte,
                               m_rules.script == recover::Script::Cyrillic};
    // The memo of the thread that feeds the recoverer, looked up at every
    // piece: one thread may make a recoverer and another feed it.
    CostMemo* m_memo = nullptr;
    bool m_bWords;
    bool m_bPairs;  // the model tells words alike when stripped by their neighbours
    // Whether a line's characters and ASCII words are counted (see EndLine):
    // in a two-byte encoding, where a character of the script stands apart
    // from ASCII. In a single-byte one every accent is such a character.
    bool m_bCountLine = m_rules.layout != Layout::SingleByte;
    bool m_bGuillemets = m_rules.script == recover::Script::Latin;
    static constexpr std::uint8_t kOpens = 1;
    static constexpr std::uint8_t kCloses = 2;
    // By character: kOpens, kCloses or 0; empty where brackets are not paired.
    std::vector<std::uint8_t> m_bracket;
    CharModel::Context m_lineStart;  // what a line starts after
    Offset m_boundary;
    Offset m_maxPending;
    ByteString m_in;      // the text from m_origin on
    Offset m_origin = 0;  // offset of m_in[0]
    Offset m_base = 0;    // offset of the first byte not yet written
    Offset m_next = 0;    // next position to expand
    bool m_bEnded = false;
    std::vector<Hyp> m_hyps;  // from m_hyps[m_root], at m_base, on: the older ones are dead
    // Once the hypotheses before a root are dropped, m_hyps[0] is that root,
    // and these are the letters of the word that it ends, its own with them.
    bool m_bDropped = false;
    std::array<CharId, kLongestCompound> m_firstWord{};
    std::uint8_t m_firstWordLength = 0;
    std::int32_t m_root = 0;
    std::vector<std::int32_t> m_live;                    // scratch for Settle
    std::vector<std::int32_t> m_path;                    // and for Commit
    std::array<std::vector<std::int32_t>, 4> m_pending;  // by end position mod 4
    // The lowest cost added to each since it was last empty, by Kind; none
    // while it is empty.
    std::array<std::array<double, 2>, 4> m_best{
        {{kNone, kNone}, {kNone, kNone}, {kNone, kNone}, {kNone, kNone}}};
    std::vector<std::int32_t> m_from;  // the position being expanded
    Offset m_checkAt = 64;
    Offset m_lineEnd = 0;        // the end of the line whose kind is known
    bool m_bAtLineStart = true;  // whether m_lineEnd begins a line
    // What mail's layout asks of the line at m_lineEnd's left, which starts
    // at m_layoutFrom.
    recover::LineLayout m_lineLayout;
    Offset m_layoutFrom = 0;
    bool m_bIntactLine = false;
    // The line's last byte with its high bit: a hand repair reaches at least
    // that far, so nothing before it is changed.
    Offset m_lastIntact = -1;
};

StrippedTextRecoverer::StrippedTextRecoverer(StrippedEncoding encoding, Offset maxPending)
    : m_impl(std::make_unique<Impl>(encoding, kNoBoundary, maxPending)) {}
StrippedTextRecoverer::~StrippedTextRecoverer() = default;
void StrippedTextRecoverer::Feed(std::string_view piece, ByteString& out) {
    m_impl->Feed(piece, out);
}
void StrippedTextRecoverer::Finish(ByteString& out) { m_impl->Finish(out); }
void StrippedTextRecoverer::KnowBoundaries(std::span<const std::string> boundaries) {
    for (const std::string& b : boundaries) m_impl->KnowBoundary(b);
}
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

std::optional<CodeTableRow> ReadCodeTableRow(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    while (i < line.size() && (blank(line[i]) || line[i] == '>')) ++i;  // quoted in a reply
    const auto field = [&]() {
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        return std::pair{start, line.substr(start, i - start)};
    };
    const auto number = [](std::string_view digits, unsigned int base) {
        unsigned int value = 0;
        for (const char c : digits) {
            const unsigned int d = c >= '0' && c <= '9'   ? c - '0'
                                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                          : 16;
            if (d >= base) return 256u;
            value = value * base + d;
        }
        return value;
    };
    const auto [octAt, oct] = field();
    const auto [decAt, dec] = field();
    const auto [hexAt, hex] = field();
    if (oct.size() != 3 || dec.empty() || dec.size() > 3 || hex.size() != 2) return std::nullopt;
    const unsigned int code = number(hex, 16);
    if (code > 255 || number(oct, 8) != code || number(dec, 10) != code) return std::nullopt;
    // Between tabs the character may be one that stripping made a space or a
    // tab (0xA0, 0x89).
    if (i + 2 < line.size() && line[i] == '\t' && line[i + 2] == '\t') {
        return CodeTableRow{octAt, i + 1, code};
    }
    const auto [at, cell] = field();
    if (cell.size() != 1) return std::nullopt;
    return CodeTableRow{octAt, at, code};
}

ByteString RecoverStrippedHighBits(const ByteString& bytes, StrippedEncoding encoding,
                                   std::span<const std::string> boundaries) {
    ByteString out;
    out.reserve(bytes.size());
    StrippedTextRecoverer r(encoding);
    r.KnowBoundaries(boundaries);
    r.Feed(bytes, out);
    r.Finish(out);
    return out;
}

namespace {

// The field of `tool` that offers exactly the bytes of reading r at p, 0 if
// none.
int FieldOffering(ToolKind tool, const ByteString& text, Offset p,
                  const StrippedAdvice::Advised& r) {
    if (p + 1 >= static_cast<Offset>(text.size())) return 0;
    const CandidateSet cs = ComputeCandidates(tool, text, p);
    const std::string_view bytes(reinterpret_cast<const char*>(r.bytes.data()),
                                 static_cast<std::size_t>(r.reading.length));
    for (int k = 0; k < cs.count; ++k) {
        if (cs.cand[k] == bytes) return k + 1;
    }
    return 0;
}

}  // namespace

// The recovery of text[lo, hi), as the tools see it. With a boundary the
// readings must also start a character there.
std::vector<StrippedAdvice::Advised> StrippedAdvice::Readings(const ByteString& text, Offset lo,
                                                              Offset hi, StrippedEncoding encoding,
                                                              Offset repairing, Offset boundary) {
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
    std::vector<Advised> out;
    out.reserve(readings.size());
    for (const auto& [start, x] : readings) {
        Advised a;
        a.start = lo + start;
        a.reading.length = x.len;
        a.reading.bLeave = x.bLeave;
        a.bytes = x.out;
        out.push_back(a);
    }
    return out;
}

PreferredReading StrippedAdvice::At(const ByteString& text, StrippedEncoding encoding, Offset p,
                                    ToolKind tool) {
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
    const auto inToolTerms = [&](const Advised& r) {
        PreferredReading result = r.reading;
        result.candidate = FieldOffering(tool, text, p, r);
        return result;
    };
    const auto at = std::lower_bound(m_readings.begin(), m_readings.end(), p,
                                     [](const Advised& r, Offset q) { return r.start < q; });
    if (at != m_readings.end() && at->start == p) return inToolTerms(*at);
    // p lies inside a character of the recovery: read from there on as the
    // tool is asked, a character starting at p.
    for (const Advised& r : Readings(text, lo, hi, encoding, p, p)) {
        if (r.start == p) return inToolTerms(r);
    }
    return {};
}

PreferredReading StrippedAdvice::At(const ByteString& text, StrippedEncoding encoding, Offset p) {
    return At(text, encoding, p, ToolOf(encoding));
}

PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p) {
    return PreferredReadingAt(text, encoding, p, ToolOf(encoding));
}

PreferredReading PreferredReadingAt(const ByteString& text, StrippedEncoding encoding, Offset p,
                                    ToolKind tool) {
    StrippedAdvice advice;
    return advice.At(text, encoding, p, tool);
}

}  // namespace skarvel
