#include "diagnose/Diagnose.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "archive/Mime.h"
#include "base/MailFormat.h"
#include "base/Text.h"
#include "diagnose/Signs.h"
#include "diagnose/TextModel.h"
#include "diagnose/Undo.h"
#include "recover/CharModel.h"
#include "recover/Recover.h"
#include "repair/Transforms.h"

namespace skarvel {

using diagnose::TextModel;

namespace {

// Costs are nats of the text model. A step has to pay for itself: damage is
// rarer than clean text, so every step of a chain is charged, and the chain
// must then still beat the text as it stands by a clear margin.
constexpr double kStepCost = 6.0;
constexpr double kMargin = 10.0;
// How much worse per character than the best a recovery of a long region's
// first lines may read and still be tried on the whole region: more than
// lines of one script differ by, far less than a misread script costs.
constexpr double kSamplePerChar = 1.5;
// Two readings of a long text differ by chance in proportion to the square
// root of its length; the margin grows with it.
constexpr double kMarginPerRootChar = 0.5;
constexpr double kTellingMargin = 2.0;
// Per character, above this the text as it stands reads so badly that the
// costly readings (ROT13, stripped high bits, double-byte misreads) are tried.
constexpr double kOddPerChar = 3.8;
// Per character, above this even text of many characters per word (Chinese,
// Japanese) reads too badly to be left alone without trying double-byte
// misreadings.
constexpr double kGarbledPerChar = 8.0;
// Per character, above this mostly-ASCII text may be text that lost its
// high bits: a double-byte encoding's, or Russian in KOI8-R, which comes
// out as capitals and symbols and reads only a little worse than English.
// Rules, data lines and header fields are left out of the judgement, so
// this can be low.
constexpr double kStrippedPerChar = 4.0;
// A paragraph shorter than this is not judged odd on its own. A short mail
// stripped of its high bits may have no longer one: a line of twelve
// Chinese characters is as long, and reads as junk beyond doubt; the search
// on it must still beat the text as it stands by the usual margin.
constexpr std::size_t kMinOddBytes = 24;
// The same for a paragraph of a text that shows the marks of lost accents
// elsewhere, which reads nearly as well as intact text.
constexpr std::size_t kMinLatinParagraph = 40;
constexpr std::size_t kBeam = 4;
constexpr int kMaxSteps = 3;
constexpr std::size_t kMaxRegion = 1 << 16;
// Bytes other than line ends a region needs for a recovery of stripped high
// bits to be tried on it alone: two characters of a double-byte encoding.
constexpr std::size_t kMinStrippedText = 4;
// A region this short gives the text model too little to find it odd.
constexpr std::size_t kShortRegion = 64;
// What a word that a recovery of accents made known is worth, in nats: about
// what the recovery's own model gives a word seen in training.
constexpr double kKnownWordEvidence = 6.0;
// What a row of a character set's table that stripping left its mark on
// (see StrippedCodeRows) is worth, in nats: it proves the stripping, well
// beyond the 7 nats or so that its recovered character, alone between tabs,
// costs the text model.
constexpr double kCodeRowEvidence = 20.0;
// The recovery of Western European text, which lost only its accents.
constexpr std::string_view kRecoverLatin = "recover windows-1252";

struct Reading {
    double cost = 0;
    std::string encoding;  // the converter that reads the bytes best
    std::size_t chars = 0;
};

constexpr double kNoLimit = 1e300;

// Stops early, with a sum above `limit`, once the sum passes it.
double CostOfChars(const std::u32string& chars, double limit = kNoLimit) {
    const TextModel& m = TextModel::BuiltIn();
    char32_t prev = '\n';
    double sum = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        char32_t c = chars[i];
        if ((i & 63) == 63 && sum > limit) return sum;
        if (c == '\r') continue;
        if (c == '\t') c = ' ';
        sum += m.Cost(prev, c);
        prev = c;
    }
    return sum;
}

bool AllAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

double CostOfAscii(std::string_view s) {
    const TextModel& m = TextModel::BuiltIn();
    char32_t prev = '\n';
    double sum = 0;
    for (unsigned char c : s) {
        if (c == '\r') continue;
        if (c >= 0x80) {
            // Not ASCII: judged elsewhere; the next letter starts afresh.
            prev = ' ';
            continue;
        }
        char32_t ch = c == '\t' ? ' ' : c;
        sum += m.Cost(prev, ch);
        prev = ch;
    }
    return sum;
}

// The encodings a text as it stands may be in, best guesses first.
const std::vector<std::string>& LegacyEncodings() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> l = {"EUC-JP", "Shift_JIS"};
        for (const StrippedEncodingInfo& info : StrippedEncodings()) {
            if (std::find(l.begin(), l.end(), info.icuName) == l.end()) l.push_back(info.icuName);
        }
        for (const char* name : {"windows-1252", "ISO-8859-1"}) {
            if (std::find(l.begin(), l.end(), name) == l.end()) l.push_back(name);
        }
        return l;
    }();
    return list;
}

const std::vector<std::string> kMisreadSources = {"UTF-8", "Shift_JIS", "EUC-JP"};
const std::vector<std::string> kLegacySources = {"Shift_JIS", "EUC-JP"};
const std::vector<std::string> kUtf8Only = {"UTF-8"};

constexpr const char* kC1Step = "mojibake windows-1252 read as iso-8859-1";

double PreferChar(char32_t prev, char32_t c) { return TextModel::BuiltIn().Cost(prev, c); }

// The reading of characters decoded from `encoding`; nothing when they cost
// more than `limit`.
std::optional<Reading> Scored(const std::u32string& chars, const std::string& encoding,
                              double limit) {
    const double cost = CostOfChars(chars, limit);
    if (cost > limit) return std::nullopt;
    return Reading{cost, encoding, chars.size()};
}

// Nothing when the bytes are not in the encoding, or cost more than `limit`.
std::optional<Reading> ReadAs(std::string_view bytes, const std::string& encoding,
                              double limit = kNoLimit) {
    thread_local std::u32string chars;
    if (!diagnose::DecodeStrict(bytes, encoding.c_str(), chars)) return std::nullopt;
    return Scored(chars, encoding, limit);
}

// The most plausible reading among `encodings` (all when empty); one with
// no encoding when none costs `limit` or less.
Reading BestReading(std::string_view bytes, const std::vector<std::string>* encodings = nullptr,
                    double limit = kNoLimit) {
    const bool bEsc = bytes.find('\x1b') != std::string_view::npos;
    if (!encodings && !bEsc && AllAscii(bytes))
        return {CostOfAscii(bytes), "US-ASCII", bytes.size()};
    std::optional<Reading> best;
    // A reading that costs more than the best so far cannot win.
    auto bound = [&] { return best ? std::min(limit, best->cost) : limit; };
    auto keep = [&](std::optional<Reading> r) {
        if (r && (!best || r->cost < best->cost)) best = std::move(r);
    };
    auto consider = [&](const std::string& e) { keep(ReadAs(bytes, e, bound())); };
    if (encodings) {
        for (const std::string& e : *encodings) consider(e);
        if (bEsc) consider("ISO-2022-JP");
        if (!best) return {kNoLimit, "", 0};
        return *best;
    }
    if (bEsc) consider("ISO-2022-JP");
    // Valid UTF-8 is read as nothing else; it is decoded once, to tell and
    // to score.
    thread_local std::u32string utf8;
    if (diagnose::DecodeStrict(bytes, "UTF-8", utf8)) {
        keep(Scored(utf8, "UTF-8", bound()));
        if (!best) return {kNoLimit, "", 0};
        return *best;
    }
    for (const std::string& e : LegacyEncodings()) consider(e);
    if (!best) return {kNoLimit, "", 0};
    return *best;
}

// The signs of each kind of damage in a text's bytes (Signs.h).
using namespace diagnose;

double PerChar(const Reading& r) { return r.chars > 0 ? r.cost / static_cast<double>(r.chars) : 0; }

// Mostly ASCII that reads badly: what ROT13 and stripped high bits leave.
// (ROT13 over Latin text keeps its accented letters.)
bool IsOdd(const Reading& r, std::string_view bytes) {
    return HighBytes(bytes) * 8 <= bytes.size() && PerChar(r) > kOddPerChar;
}

// Per character, what the text's prose lines cost as ASCII (0 when they are
// too few to tell): whether text reads oddly is judged on them.
double ProsePerChar(std::string_view s) {
    constexpr std::size_t kFewest = 16;
    std::string prose;
    ForEachProseLine(s, [&](std::string_view line) {
        prose.append(line);
        return true;
    });
    return prose.size() < kFewest ? 0 : CostOfAscii(prose) / static_cast<double>(prose.size());
}

// Japanese text has kana in nearly every sentence; a few accented letters
// that happen to pair up into kanji have none.
bool ReadsAsJapanese(std::string_view bytes) {
    std::u32string chars;
    for (const char* e : {"UTF-8", "Shift_JIS", "EUC-JP"}) {
        if (!diagnose::DecodeStrict(bytes, e, chars)) continue;
        int kana = 0;
        for (char32_t c : chars) kana += c >= 0x3041 && c <= 0x30FE;
        if (kana >= 2) return true;
    }
    return false;
}

struct Candidate {
    std::string name;
    ByteString bytes;
    const std::vector<std::string>* readAs = nullptr;  // restricts the reading
    std::vector<std::string> own;
    // A misread that explains every non-ASCII character and shows a sign
    // that no text does.
    bool bTelling = false;
    // Nats of evidence the text model cannot see (words of the recovery's
    // lexicon), taken off the reading's cost.
    double evidence = 0;
};

// Every single step that changes s, without judging it.
// Recovery reads a text best, and fastest, whole: a message's regions that
// need it take their part of one recovery of the whole text. The recovery
// keeps the length, so the part is the same bytes.
struct WholeText {
    // A text the size of a message is recovered whole; in a longer one
    // (many messages in a row) each region that needs it is recovered on
    // its own, so that a text with a few damaged messages does not pay for
    // recovering all of it.
    static constexpr std::size_t kWhole = std::size_t{1} << 14;
    const ByteString* text = nullptr;
    // Whether the text shows the marks of Western European text that lost
    // its accents: its paragraphs without an à or a ü are then tried too.
    bool bLatinSigns = false;
    bool bLatinPossible = false;         // it holds two such marks at all
    std::vector<std::size_t> stretches;  // where each part recovered alone begins; the first at 0
    std::size_t begin = 0;               // of the region being searched
    std::map<std::pair<std::size_t, int>, ByteString> recovered;
    // The multipart boundaries the text declares: a part recovered on its
    // own leaves their delimiter lines as they are all the same.
    std::vector<std::string> boundaries;

    ByteString Recover(const ByteString& region, const StrippedEncodingInfo& info) {
        if (!text || stretches.empty()) return RecoverStrippedHighBits(region, info.id, boundaries);
        const std::size_t k =
            static_cast<std::size_t>(std::upper_bound(stretches.begin(), stretches.end(), begin) -
                                     stretches.begin()) -
            1;
        const std::size_t from = stretches[k];
        const std::size_t to = k + 1 < stretches.size() ? stretches[k + 1] : text->size();
        const auto key = std::make_pair(k, static_cast<int>(info.id));
        auto it = recovered.find(key);
        if (it == recovered.end())
            it = recovered
                     .emplace(key, RecoverStrippedHighBits(text->substr(from, to - from), info.id,
                                                           boundaries))
                     .first;
        return it->second.substr(begin - from, region.size());
    }

    // A long region recovered on its own would be recovered in every
    // encoding; its first lines recovered in each tell which of them can
    // win, at a fraction of the cost. Its last lines must then read as well
    // in those, or the paragraph changed script and every encoding is tried.
    static constexpr std::size_t kSample = 64;
    std::vector<const StrippedEncodingInfo*> Worth(const ByteString& region) {
        std::vector<const StrippedEncodingInfo*> all;
        for (const StrippedEncodingInfo& info : StrippedEncodings()) all.push_back(&info);
        if (!OwnStretch() || region.size() < 4 * kSample) return all;
        const std::size_t headEnd = region.find('\n', kSample);
        const std::size_t tailBegin = region.rfind('\n', region.size() - kSample - 1);
        if (headEnd == ByteString::npos || tailBegin == ByteString::npos || tailBegin <= headEnd ||
            2 * (headEnd + 1) > region.size())
            return all;
        // Per encoding, the cost per character of a sample's recovery
        // (kNoLimit where it changes nothing), each worked out once.
        struct Sample {
            ByteString bytes;
            std::vector<double> costs;
            double Cost(const StrippedEncodingInfo& info, std::size_t k) {
                if (costs[k] < 0) {
                    costs[k] = kNoLimit;
                    const ByteString r = RecoverStrippedHighBits(bytes, info.id);
                    const std::vector<std::string> as{info.icuName};
                    const Reading reading = r != bytes ? BestReading(r, &as) : Reading{};
                    if (!reading.encoding.empty()) costs[k] = PerChar(reading);
                }
                return costs[k];
            }
        };
        Sample head{region.substr(0, headEnd + 1), std::vector<double>(all.size(), -1)};
        Sample tail{region.substr(tailBegin + 1), std::vector<double>(all.size(), -1)};
        double best = kNoLimit;
        for (std::size_t k = 0; k < all.size(); ++k) best = std::min(best, head.Cost(*all[k], k));
        // Lines that need no recovery tell nothing of the rest.
        if (PerChar(BestReading(head.bytes)) <= best + kSamplePerChar) return all;
        std::vector<bool> keep(all.size());
        double tailBest = kNoLimit;
        for (std::size_t k = 0; k < all.size(); ++k) {
            keep[k] = head.costs[k] <= best + kSamplePerChar;
            if (keep[k]) tailBest = std::min(tailBest, tail.Cost(*all[k], k));
        }
        if (tailBest > best + kSamplePerChar) {
            // The last lines read worse: a harder passage, or another script.
            for (std::size_t k = 0; k < all.size(); ++k)
                tailBest = std::min(tailBest, tail.Cost(*all[k], k));
            if (PerChar(BestReading(tail.bytes)) <= tailBest + kSamplePerChar) return all;
            for (std::size_t k = 0; k < all.size(); ++k)
                keep[k] = keep[k] || tail.costs[k] <= tailBest + kSamplePerChar;
        }
        std::vector<const StrippedEncodingInfo*> kept;
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (keep[k]) kept.push_back(all[k]);
        }
        return kept;
    }

    // Whether the region being searched is recovered alone.
    bool OwnStretch() const { return text && text->size() > kWhole; }

    // Whether s, with `high` bytes that have their high bit, may be Western
    // European text that lost its accents: its own marks tell, or those of
    // the text around it.
    bool MayHaveLostAccents(std::string_view s, std::size_t high) const {
        return high * 50 <= s.size() && (bLatinSigns || (bLatinPossible && LooksStrippedLatin(s)));
    }
};

std::vector<Candidate> Expand(const ByteString& s, const std::string& last, WholeText& whole,
                              const Reading& reading) {
    // Data lines make a text read oddly without any damage.
    const double prose =
        PerChar(reading) > std::min(kOddPerChar, kStrippedPerChar) && HighBytes(s) * 8 <= s.size()
            ? ProsePerChar(s)
            : PerChar(reading);
    const bool bOdd = IsOdd(reading, s) && prose > kOddPerChar;
    const bool bGarbled = PerChar(reading) > kGarbledPerChar;
    std::vector<Candidate> out;
    auto add = [&](std::string name, ByteString r) {
        if (r != s) out.push_back({std::move(name), std::move(r), nullptr, {}});
    };
    if (HasQpEscape(s) && LooksQpEncoded(s)) add("qp-decode", diagnose::QpDecode(s));
    if (HasJisRemains(s)) add("jis-esc", RepairJis(s));
    const bool bEsc = s.find('\x1b') != ByteString::npos;
    // ROT13 works on ASCII letters: it comes before any step that makes
    // characters of other bytes, never after one.
    const bool bRot13Fits = last.empty() || last == "qp-decode" || last == "jis-esc";
    if (bRot13Fits && (bOdd || bEsc)) add("rot13", Rot13(s));
    const std::size_t high = HighBytes(s);
    // Stripped text has no ESC bytes, and is not made of quoted-printable
    // escapes of high bytes: those are other damage, undone first.
    const bool bOtherDamage =
        s.find('\x1b') != ByteString::npos || QpHighEscapes(s) * 15 >= s.size() || LooksJisLost(s);
    const bool bStripped = (PerChar(reading) > kStrippedPerChar && prose > kStrippedPerChar &&
                            high * 50 <= s.size()) ||
                           HasStrayControls(s) ||
                           (high * 50 <= s.size() && LooksStrippedCyrillic(s));

    // Stripping happens on the way, to whatever the text was: its undoing
    // comes first or not at all. A character or two alone (a stray NUL under
    // a message) is too little to tell stripping from any other junk; such a
    // region may still follow a recovery that convinced elsewhere.
    const bool bLatin = !bOtherDamage && last.empty() && whole.MayHaveLostAccents(s, high);
    const auto textBytes = [&] {
        return static_cast<std::size_t>(
            std::count_if(s.begin(), s.end(), [](char c) { return c != '\n' && c != '\r'; }));
    };
    if ((bStripped || bLatin) && !bOtherDamage && last.empty() && textBytes() >= kMinStrippedText) {
        const std::size_t rows = StrippedCodeRows(s);
        for (const StrippedEncodingInfo* worth : whole.Worth(s)) {
            const StrippedEncodingInfo& info = *worth;
            const bool bAccents = info.id == StrippedEncoding::Windows1252 && bLatin;
            if (!bStripped && !bAccents) continue;
            const bool bSingleByte =
                info.id == StrippedEncoding::Windows1252 || info.id == StrippedEncoding::Koi8R;
            ByteString r = whole.Recover(s, info);
            // A single-byte recovery makes letters of letters; a double-byte
            // one that changed little but letters and digits read a code or
            // a password as a few rare characters.
            if (r == s || (!bSingleByte && ChangedLikeAToken(s, r))) continue;
            // Western European text lost only its accents, a few letters a
            // line: the words they make known are the evidence instead.
            // One word made known may be chance, and its evidence alone
            // does not reach a paragraph's margin; with the other
            // paragraphs of the message it counts (see Diagnose).
            const std::size_t known = bAccents ? WordsMadeKnown(s, r).Convincing() : 0;
            // The tables of a single-byte character set are read by the
            // recovery of one.
            const std::size_t tableRows = bSingleByte ? rows : 0;
            if (!ChangesMuch(s, r) && known == 0 && tableRows == 0) continue;
            out.push_back({std::string("recover ") + info.name,
                           std::move(r),
                           nullptr,
                           {info.icuName},
                           false,
                           kKnownWordEvidence * static_cast<double>(known) +
                               kCodeRowEvidence * static_cast<double>(tableRows)});
        }
    }
    const bool bPairs = high > 0 && HasMisreadPair(s);
    const bool bC1 = high > 0 && HasC1(s);
    if (high > 0) {
        std::size_t count = 0;
        const diagnose::MisreadTable* tables = diagnose::MisreadTables(count);
        for (std::size_t k = 0; k < count; ++k) {
            const diagnose::MisreadTable& t = tables[k];
            if (!diagnose::IsSingleByte(t) && !bGarbled && !HasDoubleByteDebris(s)) continue;
            if (diagnose::IsSingleByte(t) && !bPairs) continue;
            std::optional<ByteString> utf8;
            if (diagnose::IsSingleByte(t)) {
                diagnose::RunStats stats;
                utf8 = diagnose::UnmisreadUtf8Runs(s, t, &PreferChar, &stats);
                // No text has C1 controls: a reading that makes new ones
                // read the text through the wrong table.
                // Nor is text whose only signs of a misread are ones text
                // writes itself.
                const bool bOwn = stats.sequences > 0 && stats.textsOwn == stats.sequences;
                if (utf8 && *utf8 != s && !(HasC1(*utf8) && !bC1) && !bOwn) {
                    out.push_back({std::string("mojibake read as ") + t.name,
                                   std::move(*utf8),
                                   &kUtf8Only,
                                   {},
                                   stats.telling > 0 && stats.left == 0});
                }
            }
            auto r = diagnose::Unmisread(s, t);
            if (!r || *r == s || HighBytes(*r) == 0) continue;
            if (std::string_view(*r).find('\x1b') == std::string_view::npos && !ReadsAsJapanese(*r))
                continue;
            out.push_back({std::string("mojibake read as ") + t.name,
                           std::move(*r),
                           diagnose::IsSingleByte(t) ? &kLegacySources : &kMisreadSources,
                           {}});
        }
        if (auto r = diagnose::C1AsWindows1252(s)) {
            out.push_back({kC1Step, std::move(*r), &kUtf8Only, {}});
        }
    }
    for (Candidate& c : out) {
        if (!c.own.empty()) c.readAs = &c.own;
    }
    return out;
}

// The least any step costs (see StepCost).
constexpr double kLeastStepCost = 1;

// What a step costs before its result is judged: how rare that damage is.
// UTF-8 misread as Windows-1252 or Latin-1 is by far the commonest mojibake;
// the other tables, and misreads of legacy Japanese, need more evidence.
double StepCost(const std::string& name) {
    if (name.rfind("mojibake ", 0) != 0) return kStepCost;
    // C1 controls have no place in text: where they stand, the Windows-1252
    // character of the same byte almost always stood before.
    if (name == kC1Step) return 1;
    const bool bCommonTable = name.find(" as windows-1252") != std::string::npos ||
                              name.find(" as iso-8859-1") != std::string::npos;
    const bool bUtf8 = name.rfind("mojibake utf-8 ", 0) == 0;
    if (bCommonTable) return bUtf8 ? kStepCost - 2 : kStepCost;
    return bUtf8 ? kStepCost + 12 : kStepCost + 20;
}

struct Chain {
    std::vector<std::string> steps;
    ByteString bytes;
    Reading reading;
    bool bTelling = false;   // of a single misread step: see Candidate
    double parentTotal = 0;  // of the chain one step shorter
    double Total() const {
        double t = reading.cost;
        for (const std::string& s : steps) t += StepCost(s);
        return t;
    }
};

// Names a misread step after the encoding its result reads best in.
std::string StepName(const Candidate& c, const Reading& r) {
    if (c.name.rfind("mojibake read as ", 0) == 0) {
        return "mojibake " + AsciiLower(r.encoding) + c.name.substr(8);
    }
    return c.name;
}

// Best first, the text as it stands among them.
std::vector<Chain> Search(const ByteString& region, WholeText& whole) {
    std::vector<Chain> all;
    Chain identity{{}, region, BestReading(region)};
    all.push_back(identity);
    std::vector<Chain> frontier = {identity};
    for (int depth = 1; depth <= kMaxSteps && !frontier.empty(); ++depth) {
        std::vector<Chain> next;
        // The totals of the best kBeam chains so far: a candidate that must
        // cost more than the last of them cannot enter the beam, and its
        // reading stops as soon as that is sure.
        std::array<double, kBeam> beam;
        beam.fill(kNoLimit);
        for (const Chain& from : frontier) {
            const std::string last = from.steps.empty() ? "" : from.steps.back();
            double stepsSoFar = 0;
            for (const std::string& st : from.steps) stepsSoFar += StepCost(st);
            for (Candidate& c : Expand(from.bytes, last, whole, from.reading)) {
                const double limit =
                    beam.back() >= kNoLimit ? kNoLimit : beam.back() - stepsSoFar - kLeastStepCost;
                Reading r = BestReading(c.bytes, c.readAs, limit + c.evidence);
                if (r.encoding.empty()) continue;
                r.cost -= c.evidence;
                Chain ch{from.steps, std::move(c.bytes), r};
                ch.bTelling = from.steps.empty() && c.bTelling;
                ch.parentTotal = from.Total();
                ch.steps.push_back(StepName(c, r));
                const double total = ch.Total();
                if (total < beam.back()) {
                    beam.back() = total;
                    std::sort(beam.begin(), beam.end());
                }
                next.push_back(std::move(ch));
            }
        }
        std::sort(next.begin(), next.end(),
                  [](const Chain& a, const Chain& b) { return a.Total() < b.Total(); });
        if (next.size() > kBeam) next.resize(kBeam);
        for (const Chain& c : next) all.push_back(c);
        // Only a step that made the text read better is worth building on:
        // undoing real damage does, and the next undo starts from there.
        frontier.clear();
        for (Chain& c : next) {
            if (c.Total() < c.parentTotal) frontier.push_back(std::move(c));
        }
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Chain& a, const Chain& b) { return a.Total() < b.Total(); });
    return all;
}

// Applies named steps again (for a chain found elsewhere in the message).
// bAnyRecovery: a recovery counts however few bytes it changed, for a
// region too short to show much (see the followers in Diagnose).
std::optional<ByteString> Apply(const ByteString& s, const std::vector<std::string>& steps,
                                WholeText& whole, bool bAnyRecovery = false) {
    ByteString cur = s;
    for (const std::string& name : steps) {
        if (name == "qp-decode") {
            if (!LooksQpEncoded(cur)) return std::nullopt;
            cur = diagnose::QpDecode(cur);
        } else if (name == "jis-esc") {
            cur = RepairJis(cur);
        } else if (name == "rot13") {
            cur = Rot13(cur);
        } else if (name.rfind("recover ", 0) == 0) {
            bool bFound = false;
            for (const StrippedEncodingInfo& info : StrippedEncodings()) {
                if (name.substr(8) == info.name) {
                    // As the first step the region's part of the whole
                    // text's recovery serves.
                    ByteString r = &name == &steps.front()
                                       ? whole.Recover(cur, info)
                                       : RecoverStrippedHighBits(cur, info.id, whole.boundaries);
                    // Western European text loses only its accents; what
                    // the recovery changed is judged by its words instead.
                    if (info.id != StrippedEncoding::Windows1252 && !bAnyRecovery &&
                        !ChangesMuch(cur, r))
                        return std::nullopt;
                    cur = std::move(r);
                    bFound = true;
                }
            }
            if (!bFound) return std::nullopt;
        } else if (name == kC1Step) {
            auto r = diagnose::C1AsWindows1252(cur);
            if (!r) return std::nullopt;
            cur = std::move(*r);
        } else {
            const std::size_t as = name.rfind(" read as ");
            if (as == std::string::npos) return std::nullopt;
            const diagnose::MisreadTable* t = diagnose::FindMisreadTable(name.substr(as + 9));
            if (!t) return std::nullopt;
            const bool bUtf8 = name.rfind("mojibake utf-8 ", 0) == 0;
            auto r = bUtf8 && diagnose::IsSingleByte(*t)
                         ? diagnose::UnmisreadUtf8Runs(cur, *t, &PreferChar)
                         : diagnose::Unmisread(cur, *t);
            if (!r) return std::nullopt;
            std::u32string chars;
            if (bUtf8 && !diagnose::DecodeStrict(*r, "UTF-8", chars)) return std::nullopt;
            cur = std::move(*r);
        }
    }
    return cur;
}

struct Region {
    Offset begin = 0;
    Offset end = 0;
};

// Paragraphs: runs of lines, each with the blank lines before it, cut at a
// line end when one grows too long. The blank lines go with what follows: in
// Shift_JIS that lost its high bits, a paragraph that starts with a kanji of
// lead byte 0x8A (皆, 学, 間) starts with what looks like one more blank line,
// and the character must not be cut in two.
std::vector<Region> SplitRegions(std::string_view text) {
    std::vector<Region> out;
    const std::size_t n = text.size();
    std::size_t start = 0;
    std::size_t i = 0;
    bool bPrevBlank = false;
    while (i < n) {
        std::size_t eol = text.find('\n', i);
        const std::size_t lineEnd = eol == std::string_view::npos ? n : eol + 1;
        std::string_view line = text.substr(i, lineEnd - i);
        const bool bBlank = line == "\n" || line == "\r\n";
        // The region holds the line before, and that line has text.
        if (bBlank && !bPrevBlank && i > start) {
            out.push_back({static_cast<Offset>(start), static_cast<Offset>(i)});
            start = i;
        } else if (i - start > kMaxRegion) {
            out.push_back({static_cast<Offset>(start), static_cast<Offset>(i)});
            start = i;
        }
        bPrevBlank = bBlank;
        i = lineEnd;
    }
    if (start < n || out.empty())
        out.push_back({static_cast<Offset>(start), static_cast<Offset>(n)});
    return out;
}

// Whether s holds nothing but the lines that part a multipart message and
// blank lines: layout, whatever a step would make of it.
bool OnlyPartDelimiters(std::string_view s, const WholeText& whole) {
    if (whole.boundaries.empty()) return false;
    bool bAny = false;
    for (const std::string_view line : Lines(s)) {
        if (IsPartDelimiter(line, whole.boundaries)) {
            bAny = true;
        } else if (!IsBlankLine(line)) {
            return false;
        }
    }
    return bAny;
}

// Whether anything in the region calls for a search at all. Clean text is
// most text, and most of it leaves here on cheap looks at its bytes; only
// mostly-ASCII text is read through the model, to catch ROT13 and stripped
// high bits.
// `whole` tells whether the text as a whole shows the marks of Western
// European text that lost its accents.
bool WorthSearching(std::string_view s, const WholeText& whole) {
    if (OnlyPartDelimiters(s, whole)) return false;
    // One pass over the bytes: which of them occur, and what the text costs
    // as ASCII. Most clean text is decided here.
    enum : unsigned char { kHigh = 1, kControl = 2, kEsc = 4, kEquals = 8, kDollar = 16 };
    static constexpr std::array<unsigned char, 256> kFlags = [] {
        std::array<unsigned char, 256> f{};
        for (int b = 0; b < 0x20; ++b) f[b] = kControl;
        f['\t'] = f['\n'] = f['\r'] = f['\f'] = 0;
        f[0x1b] = kEsc;
        f['='] = kEquals;
        f['$'] = kDollar;
        for (int b = 0x80; b < 0x100; ++b) f[b] = kHigh;
        return f;
    }();
    unsigned char seen = 0;
    std::size_t high = 0;
    for (unsigned char c : s) {
        seen |= kFlags[c];
        high += c >> 7;
    }
    // A paragraph of a text that shows the marks elsewhere need not show them.
    if (whole.bLatinSigns && high * 50 <= s.size() && s.size() >= kMinLatinParagraph) return true;
    if ((seen & kEquals) && HasQpEscape(s)) return true;
    if ((seen & kDollar) && HasJisRemains(s)) return true;
    if (seen & kControl) return true;
    if ((seen & kEsc) && HasRotatedEsc(s)) return true;
    if (high * 8 <= s.size() && !(seen & kEsc)) {
        // The ASCII letters tell: the few high bytes are accented letters,
        // which ROT13 and stripping leave alone or make ASCII.
        const Reading r{CostOfAscii(s), "US-ASCII", s.size() - high};
        // A word or two read oddly by chance (a name, a signature); they
        // are repaired when the rest of their message shows the damage.
        if (s.size() >= kMinOddBytes && IsOdd(r, s) && ProsePerChar(s) > kOddPerChar) return true;
        if (LooksStrippedCyrillic(s) || (whole.bLatinPossible && LooksStrippedLatin(s)))
            return true;
    }
    if (high == 0) return false;
    return (HasMisreadPair(s) || HasDoubleByteDebris(s) || HasC1(s)) &&
           ReadAs(s, "UTF-8").has_value();
}

struct RegionResult {
    Region region;
    std::vector<Chain> chains;  // best first; empty: not searched
    double identityCost = 0;
    std::size_t chosen = 0;  // index into chains; the identity when no damage
    // Took its chain only for following the recovery of its neighbours: how
    // much better it reads says nothing of how sure the repair is.
    bool bFollower = false;
    // Convinced only with the other paragraphs of its message that lost
    // their accents (see Diagnose): how much better they read together.
    std::optional<double> jointGain;
};

// ROT13 and recovery rewrite every letter: real damage of that kind reads
// far better undone, while undoing it on text that never had it (random
// strings, hashes, code) wins or loses a little by chance.
constexpr double kWholeTextShare = 0.1;

// What any reading of `chars` characters must beat the text as it stands
// by: readings of a long text differ by chance as the root of its length.
double PlainMargin(std::size_t chars) {
    return kMargin + kMarginPerRootChar * std::sqrt(static_cast<double>(chars));
}

double MarginFor(const Chain& c, double identityCost) {
    // C1 controls are never text: showing them as what they stood for needs
    // no more than a plain margin.
    if (c.steps.size() == 1 && c.steps[0] == kC1Step) return kMargin;
    // A misread that explains all the non-ASCII characters and shows a sign
    // no text does needs only to read better: the signs are the evidence
    // that a short text cannot give the model.
    if (c.steps.size() == 1 && c.bTelling) return kTellingMargin;
    double margin = PlainMargin(c.reading.chars);
    for (const std::string& s : c.steps) {
        // Western European text that lost its high bits lost only its
        // accents: undone, it reads better by what a few words are worth.
        if (s == "rot13" || (s.rfind("recover ", 0) == 0 && s != kRecoverLatin))
            margin = std::max(margin, kWholeTextShare * identityCost);
    }
    return margin;
}

double Confidence(double gain) { return 1.0 - std::exp(-gain / 25.0); }

int CountLines(std::string_view s) {
    int n = static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    if (!s.empty() && s.back() != '\n') ++n;
    return n;
}

// The encoding that shows a text: judged on what changed when something did
// (the rest is mostly ASCII around it), else on the text's lines that have
// bytes beyond ASCII, which alone tell encodings apart.
std::string DisplayEncoding(const ByteString& text,
                            const std::vector<std::pair<Offset, Offset>>& changed) {
    constexpr std::size_t kSample = 1 << 14;
    ByteString sample;
    for (const auto& [b, e] : changed) {
        if (sample.size() >= kSample) break;
        // Whole lines: a changed range may start or end inside a character.
        const std::size_t nl =
            b > 0 ? text.rfind('\n', static_cast<std::size_t>(b - 1)) : ByteString::npos;
        const std::size_t from = nl == ByteString::npos ? 0 : nl + 1;
        const std::size_t endNl = text.find('\n', static_cast<std::size_t>(e));
        const std::size_t to = endNl == ByteString::npos ? text.size() : endNl;
        sample.append(text, from, to - from);
        sample.push_back('\n');
    }
    for (std::size_t i = 0; changed.empty() && i < text.size() && sample.size() < kSample;) {
        const std::size_t nl = text.find('\n', i);
        const std::size_t end = nl == ByteString::npos ? text.size() : nl + 1;
        const std::string_view line(text.data() + i, end - i);
        if (!AllAscii(line) || line.find('\x1b') != std::string_view::npos) sample.append(line);
        i = end;
    }
    const bool bEsc = sample.find('\x1b') != ByteString::npos;
    if (!bEsc && AllAscii(sample)) return "US-ASCII";
    std::u32string chars;
    if (!bEsc && diagnose::DecodeStrict(sample, "UTF-8", chars)) return "UTF-8";
    return BestReading(sample).encoding;
}

Diagnosis Assemble(const ByteString& text, const std::vector<RegionResult>& regions,
                   const std::vector<std::size_t>& choice) {
    // A step is said to cover its paragraph from the first line with text,
    // and the blank lines after it, as a reader counts paragraphs; a region
    // holds the blank lines before its paragraph instead (see SplitRegions),
    // where a step may also change one.
    std::vector<Offset> from(regions.size() + 1, static_cast<Offset>(text.size()));
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const RegionResult& rr = regions[k];
        const std::string_view orig(text.data() + rr.region.begin,
                                    static_cast<std::size_t>(rr.region.end - rr.region.begin));
        std::size_t blank = 0;
        while (orig.substr(blank, 1) == "\n" || orig.substr(blank, 2) == "\r\n")
            blank += orig[blank] == '\n' ? 1 : 2;
        if (!rr.chains.empty() && !rr.chains[choice[k]].steps.empty()) {
            const ByteString& bytes = rr.chains[choice[k]].bytes;
            std::size_t same = 0;
            while (same < blank && same < bytes.size() && bytes[same] == orig[same]) ++same;
            blank = same;
        }
        from[k] = rr.region.begin + static_cast<Offset>(blank);
    }
    Diagnosis d;
    double minGain = 1e300;
    bool bAny = false;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        const RegionResult& rr = regions[k];
        const std::string_view orig(text.data() + rr.region.begin,
                                    static_cast<std::size_t>(rr.region.end - rr.region.begin));
        if (rr.chains.empty() || rr.chains[choice[k]].steps.empty()) {
            d.result.append(orig);
            continue;
        }
        const Chain& c = rr.chains[choice[k]];
        bAny = true;
        for (const std::string& s : c.steps) d.steps.push_back({s, from[k], from[k + 1]});
        // The changed range: the chain's bytes less what they share with the
        // original at both ends.
        std::size_t pre = 0;
        while (pre < orig.size() && pre < c.bytes.size() && orig[pre] == c.bytes[pre]) ++pre;
        std::size_t suf = 0;
        while (suf < orig.size() - pre && suf < c.bytes.size() - pre &&
               orig[orig.size() - 1 - suf] == c.bytes[c.bytes.size() - 1 - suf])
            ++suf;
        const Offset at = static_cast<Offset>(d.result.size());
        d.changed.push_back(
            {at + static_cast<Offset>(pre), at + static_cast<Offset>(c.bytes.size() - suf)});
        d.linesAffected +=
            CountLines(std::string_view(c.bytes).substr(pre, c.bytes.size() - suf - pre));
        d.result += c.bytes;
        if (!rr.bFollower)
            minGain = std::min(minGain, rr.jointGain.value_or(rr.identityCost - c.Total()));
    }
    if (!bAny) {
        d.confidence = 1;
        for (const RegionResult& rr : regions) {
            if (rr.chains.size() > 1) {
                // How far the best repair fell short of the text as it stands.
                const double shortfall = rr.chains[0].steps.empty()
                                             ? rr.chains[1].Total() - rr.identityCost
                                             : kMargin - (rr.identityCost - rr.chains[0].Total());
                d.confidence = std::min(d.confidence, Confidence(std::max(shortfall, 0.0) + 1));
            }
        }
    } else {
        d.confidence = Confidence(minGain);
    }
    d.encoding = DisplayEncoding(d.result, d.changed);
    return d;
}

}  // namespace

std::vector<Diagnosis> Diagnose(const ByteString& text, std::size_t maxAlternatives) {
    std::vector<RegionResult> regions;
    WholeText whole;
    whole.text = &text;
    whole.boundaries = DeclaredBoundaries(text);
    const LatinSigns signs = CountLatinSignsOfText(text);
    whole.bLatinSigns = signs.Looks() || CountAccentWords(text).Looks();
    whole.bLatinPossible = signs.signs >= 2;
    const std::vector<Region> split = SplitRegions(text);
    for (const Region& r : split) {
        const std::size_t at = static_cast<std::size_t>(r.begin);
        if (whole.stretches.empty() || text.size() > WholeText::kWhole)
            whole.stretches.push_back(at);
    }
    for (const Region& r : split) {
        RegionResult rr;
        rr.region = r;
        const std::string_view part(text.data() + r.begin,
                                    static_cast<std::size_t>(r.end - r.begin));
        if (WorthSearching(part, whole)) {
            whole.begin = static_cast<std::size_t>(r.begin);
            rr.chains = Search(ByteString(part), whole);
            for (const Chain& c : rr.chains) {
                if (c.steps.empty()) rr.identityCost = c.reading.cost;
            }
        }
        regions.push_back(std::move(rr));
    }
    // Each region takes its best chain when it clearly beats the text as it
    // stands; the identity always sits somewhere in the list.
    std::vector<std::size_t> choice(regions.size(), 0);
    std::vector<std::vector<std::string>> accepted;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        RegionResult& rr = regions[k];
        if (rr.chains.empty()) continue;
        const Chain& best = rr.chains[0];
        std::size_t identity = 0;
        while (!rr.chains[identity].steps.empty()) ++identity;
        if (!best.steps.empty() &&
            rr.identityCost - best.Total() > MarginFor(best, rr.identityCost)) {
            choice[k] = 0;
            accepted.push_back(best.steps);
        } else {
            choice[k] = identity;
        }
    }
    // A Western European text that lost its accents reads better for their
    // recovery a few words a paragraph, too little for any one paragraph to
    // convince. But a mail path strips a whole message: the paragraphs that
    // read best recovered are judged together, by the margin their letters
    // call for together.
    {
        double gain = 0;
        std::size_t chars = 0;
        MadeKnown made;
        std::vector<std::size_t> latin;
        for (std::size_t k = 0; k < regions.size(); ++k) {
            const RegionResult& rr = regions[k];
            if (rr.chains.empty() || !rr.chains[choice[k]].steps.empty()) continue;
            const Chain& best = rr.chains[0];
            const double g = rr.identityCost - best.Total();
            if (best.steps.size() != 1 || best.steps[0] != kRecoverLatin || g <= 0) continue;
            gain += g;
            chars += best.reading.chars;
            latin.push_back(k);
            const MadeKnown m =
                WordsMadeKnown(std::string_view(text).substr(
                                   static_cast<std::size_t>(rr.region.begin),
                                   static_cast<std::size_t>(rr.region.end - rr.region.begin)),
                               best.bytes);
            made.known += m.known;
            made.changed += m.changed;
            made.knownWords.insert(made.knownWords.end(), m.knownWords.begin(), m.knownWords.end());
        }
        std::sort(made.knownWords.begin(), made.knownWords.end());
        const auto distinct = static_cast<std::size_t>(
            std::unique(made.knownWords.begin(), made.knownWords.end()) - made.knownWords.begin());
        // A short message gives the text model a few accents to weigh, and
        // they cost it about what their words gain; but a recovery that
        // changed only words that training never showed, and made every one
        // of them a word it did ("giniralement", "mjme"), two words at least,
        // is what stripping does and chance does not.
        const bool bAllMadeKnown = distinct >= 2 && made.known == made.changed;
        if ((latin.size() >= 2 && gain > PlainMargin(chars)) || (!latin.empty() && bAllMadeKnown)) {
            // The words are what convinced: as sure as they are worth, or an
            // alternative that left a paragraph out would look surer.
            const double sure =
                bAllMadeKnown ? std::max(gain, kKnownWordEvidence * static_cast<double>(distinct))
                              : gain;
            for (const std::size_t k : latin) {
                choice[k] = 0;
                regions[k].jointGain = sure;
            }
            accepted.push_back({std::string(kRecoverLatin)});
        }
    }
    // A region too short to convince on its own still follows a chain that
    // convinced elsewhere in the same message, when it reads better for it.
    for (std::size_t k = 0; k < regions.size() && !accepted.empty(); ++k) {
        RegionResult& rr = regions[k];
        if (!rr.chains.empty() && !rr.chains[choice[k]].steps.empty()) continue;
        const ByteString part =
            text.substr(static_cast<std::size_t>(rr.region.begin),
                        static_cast<std::size_t>(rr.region.end - rr.region.begin));
        if (OnlyPartDelimiters(part, whole)) continue;
        std::optional<Chain> identity;
        for (const auto& steps : accepted) {
            if (rr.chains.empty() && !identity) {
                identity = Chain{{}, part, BestReading(part)};
                rr.identityCost = identity->reading.cost;
            }
            // Chains that rewrite every letter follow only into text that
            // itself reads oddly; the others carry their own evidence.
            Reading asIs = identity ? identity->reading : Reading{};
            for (const Chain& known : rr.chains) {
                if (known.steps.empty()) asIs = known.reading;
            }
            bool bWholeText = false;
            bool bRecover = false;
            for (const std::string& st : steps) {
                bRecover = bRecover || st.rfind("recover ", 0) == 0;
                bWholeText = bWholeText || st == "rot13" || bRecover;
            }
            // A line or two between recovered paragraphs (a greeting, 皆様
            // stripped to "3'MM") gives the text model too little to find
            // odd or to repay a step, and two kanji cost it more than four
            // letters: the recovery read the line with the text around it
            // and changed it only where its model was sure, so it follows
            // where the result is text at all.
            const bool bShortRecovered = bRecover && BytesBesideAddresses(part) <= kShortRegion;
            // A paragraph of a Western European message that lost its accents
            // shows no marks of it where it has no à or ü: it follows where
            // the recovery makes its words known.
            const bool bAccents = steps.size() == 1 && steps[0] == kRecoverLatin;
            if (bWholeText && !bShortRecovered && !bAccents && !IsOdd(asIs, part)) continue;
            whole.begin = static_cast<std::size_t>(rr.region.begin);
            auto r = Apply(part, steps, whole, bShortRecovered);
            if (!r || *r == part) continue;
            // Following a recovery that convinced elsewhere in the message,
            // a paragraph needs less: one in three of the words it changed
            // made known (German compounds and names seldom become known).
            const MadeKnown made = bAccents ? WordsMadeKnown(part, *r) : MadeKnown{};
            const bool bWordsKnown =
                (made.known > 0 && made.known * 3 >= made.changed) ||
                (bAccents && made.changed == 0 && OnlyPairedGuillemets(part, *r));
            if (bAccents && !bShortRecovered && !bWordsKnown) continue;
            Reading reading = BestReading(*r);
            Chain c{steps, std::move(*r), std::move(reading)};
            // A recovery that convinced elsewhere in the message was a whole
            // message's stripping: a paragraph of it needs no share of its own
            // cost as margin (a table of codes and names in capitals, stripped,
            // gains less than a tenth), only what any reading does.
            const double margin = bRecover     ? PlainMargin(c.reading.chars)
                                  : bWholeText ? MarginFor(c, rr.identityCost)
                                               : kMargin / 2;
            const bool bFollows = bShortRecovered || bWordsKnown
                                      ? !c.reading.encoding.empty()
                                      : rr.identityCost - c.Total() > margin;
            if (bFollows) {
                rr.bFollower = bShortRecovered || bWordsKnown;
                if (identity) rr.chains.push_back(std::move(*identity));
                rr.chains.insert(rr.chains.begin(), std::move(c));
                choice[k] = 0;
                break;
            }
        }
    }
    std::vector<Diagnosis> out;
    out.push_back(Assemble(text, regions, choice));
    // Alternatives: other chains for the region where the choice mattered most.
    std::size_t pivot = regions.size();
    double pivotCost = -1;
    for (std::size_t k = 0; k < regions.size(); ++k) {
        if (regions[k].chains.size() > 1 && regions[k].identityCost > pivotCost) {
            pivot = k;
            pivotCost = regions[k].identityCost;
        }
    }
    if (pivot < regions.size()) {
        std::vector<std::size_t> alt = choice;
        for (std::size_t i = 0; i < regions[pivot].chains.size() && out.size() < maxAlternatives;
             ++i) {
            if (i == choice[pivot]) continue;
            alt[pivot] = i;
            // A paragraph that followed a chain may hold the same chain of its
            // own too: an alternative that gives the same text is none.
            Diagnosis d = Assemble(text, regions, alt);
            if (std::none_of(out.begin(), out.end(),
                             [&](const Diagnosis& o) { return o.result == d.result; }))
                out.push_back(std::move(d));
        }
    }
    if (!out.front().steps.empty()) {
        std::vector<std::size_t> none(regions.size(), 0);
        for (std::size_t k = 0; k < regions.size(); ++k) {
            while (none[k] < regions[k].chains.size() && !regions[k].chains[none[k]].steps.empty())
                ++none[k];
        }
        bool bListed = false;
        for (const Diagnosis& d : out) bListed = bListed || d.steps.empty();
        if (!bListed && maxAlternatives > 1) {
            Diagnosis d;
            d.result = text;
            d.encoding = DisplayEncoding(text, {});
            d.confidence = 1 - out.front().confidence;
            if (out.size() >= maxAlternatives) out.pop_back();
            out.push_back(std::move(d));
        }
    }
    if (out.size() > std::max<std::size_t>(maxAlternatives, 1)) out.resize(maxAlternatives);
    // The alternatives read worse than the first: none is surer than what
    // the first leaves open, nor than the first itself. (Each one's own
    // confidence is that of its least convincing paragraph, and leaving out
    // one that gained little made an alternative look surer than the first.)
    const double first = out.front().confidence;
    for (std::size_t i = 1; i < out.size(); ++i)
        out[i].confidence = std::min({out[i].confidence, 1 - first, first});
    return out;
}

bool UndoesDeclaredEncoding(std::string_view message, const Diagnosis& d) {
    if (d.steps.empty()) return false;
    const auto declared = archive::DeclaredEncodedRanges(message);
    for (const RepairStep& step : d.steps) {
        for (const archive::EncodedRange& range : declared) {
            const bool bOverlaps = static_cast<std::size_t>(step.begin) < range.end &&
                                   range.begin < static_cast<std::size_t>(step.end);
            if (bOverlaps &&
                (range.encoding == archive::TransferEncoding::Base64 || step.name == "qp-decode"))
                return true;
        }
    }
    return false;
}

}  // namespace skarvel
