#include "recover/Recover.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "byte_text.h"
#include "recover/CharModel.h"
#include "repair/Candidates.h"

namespace skarvel {
namespace {

using test::Bytes;
using test::Hex;

struct Encoding {
    StrippedEncoding kind;
    const char* iconvName;
    const char* label;
};

const Encoding kEncodings[] = {
    {StrippedEncoding::EucJp, "EUC-JP", "EUC-JP"},
    {StrippedEncoding::ShiftJis, "SHIFT_JIS", "Shift_JIS"},
};

// The fixtures are written as UTF-8 and encoded here, so the test reads as text.
ByteString Encode(const std::string& utf8, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string in = utf8;
    std::string out(in.size() * 2 + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size();
    std::size_t ol = out.size();
    EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1)) << utf8;
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

ByteString Stripped(ByteString s) {
    for (char& c : s) c = static_cast<char>(c & 0x7F);
    return s;
}

// Sentences of the kind that reach a mail user: prose, a path, a printf
// message, ASCII words amid Japanese, CR LF line ends.
const char* const kSentences[] = {
    "これはテストです。\r\n",
    "設定ファイルは /etc/skarvel.conf にあります。\r\n",
    "メールの文字化けを自動的に修復します。\r\n",
    "ファイルを開けません: %s\r\n",
    "日本語のテキストを正しく表示するには、フォントを指定してください。\r\n",
    "明日の会議は午後三時からです。よろしくお願いします。\r\n",
};

std::string Joined() {
    std::string all;
    for (const char* s : kSentences) all += s;
    return all;
}

TEST(RecoverStrippedHighBits, StrippedSentencesComeBackExactly) {
    for (const Encoding& e : kEncodings) {
        for (const char* s : kSentences) {
            const ByteString sent = Encode(s, e.iconvName);
            EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(sent), e.kind)), Hex(sent))
                << e.label << ": " << s;
        }
    }
}

TEST(RecoverStrippedHighBits, IntactAndAsciiTextComesBackUnchanged) {
    for (const Encoding& e : kEncodings) {
        const ByteString intact = Encode(Joined(), e.iconvName);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(intact, e.kind)), Hex(intact)) << e.label;
        const ByteString ascii = "Subject: meeting at 3pm\r\nSee you then.\r\n";
        EXPECT_EQ(RecoverStrippedHighBits(ascii, e.kind), ascii) << e.label;
    }
}

// A line repaired by hand up to some point: its intact part stays, the
// stripped rest is recovered; the lines around it are recovered as usual.
TEST(RecoverStrippedHighBits, RestOfAHalfRepairedLineIsRecovered) {
    for (const Encoding& e : kEncodings) {
        const ByteString head = Encode("日本語のテキストを", e.iconvName);
        const ByteString tail =
            Encode("正しく表示するには、フォントを指定してください。\r\n", e.iconvName);
        const ByteString other = Encode("これはテストです。\r\n", e.iconvName);
        const ByteString damaged = Stripped(other) + head + Stripped(tail) + Stripped(other);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(damaged, e.kind)), Hex(other + head + tail + other))
            << e.label;
    }
}

// Tiny and odd texts: the length always stays, nothing is invented past the
// end, and a damaged single shift at the very end keeps its bytes in place.
TEST(RecoverStrippedHighBits, KeepsTheLengthOfAnyText) {
    const char* const cases[] = {"",         "41",    "0F",          "0F 30", "0E",
                                 "00 00 00", "0D 0A", "24 22 0F 30", "60 05", "8E",
                                 "8F A1",    "82",    "FF 80 7F 00"};
    for (const Encoding& e : kEncodings) {
        for (const char* hex : cases) {
            const ByteString in = Bytes(hex);
            EXPECT_EQ(RecoverStrippedHighBits(in, e.kind).size(), in.size())
                << e.label << ": " << hex;
        }
    }
}

// Whether `out` can be split into pieces each of which is either the input
// byte left as it is or a candidate the tool offers at that offset of the
// input; that is all the engine may ever write.
bool MadeOfToolReadings(const ByteString& in, const ByteString& out, ToolKind tool) {
    const std::size_t n = in.size();
    if (out.size() != n) return false;
    std::vector<bool> reach(n + 1, false);
    reach[0] = true;
    for (std::size_t p = 0; p < n; ++p) {
        if (!reach[p]) continue;
        if (out[p] == in[p]) reach[p + 1] = true;
        if (p + 1 >= n) continue;
        const CandidateSet cs = ComputeCandidates(tool, in, static_cast<Offset>(p));
        for (int k = 0; k < cs.count; ++k) {
            const ByteString& c = cs.cand[k];
            if (!c.empty() && out.compare(p, c.size(), c) == 0) reach[p + c.size()] = true;
        }
    }
    return reach[n];
}

TEST(RecoverStrippedHighBits, WritesOnlyTheToolsReadings) {
    std::mt19937 rng(7);
    for (const Encoding& e : kEncodings) {
        const ToolKind tool = e.kind == StrippedEncoding::EucJp ? ToolKind::Euc : ToolKind::Sjis;
        std::vector<ByteString> texts = {Stripped(Encode(Joined(), e.iconvName))};
        // Noise of every byte value, and 7-bit noise full of control bytes,
        // where the model has nothing to go by.
        for (int round = 0; round < 4; ++round) {
            ByteString noise(3000, '\0');
            for (char& c : noise) c = static_cast<char>(rng() % (round % 2 ? 128 : 256));
            texts.push_back(noise);
        }
        for (const ByteString& in : texts) {
            const ByteString out = RecoverStrippedHighBits(in, e.kind);
            EXPECT_TRUE(MadeOfToolReadings(in, out, tool)) << e.label;
            // High bits are only ever set, never cleared.
            for (std::size_t i = 0; i < in.size(); ++i) {
                ASSERT_EQ(static_cast<unsigned char>(in[i]) & ~static_cast<unsigned char>(out[i]),
                          0)
                    << e.label << " at " << i;
            }
        }
    }
}

ByteString InPieces(const ByteString& text, StrippedEncoding kind, std::size_t piece) {
    StrippedTextRecoverer r(kind);
    ByteString out;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        r.Feed(std::string_view(text).substr(at, piece), out);
    }
    r.Finish(out);
    return out;
}

TEST(StrippedTextRecoverer, PiecesGiveWhatTheWholeTextGives) {
    for (const Encoding& e : kEncodings) {
        ByteString text;
        for (int i = 0; i < 40; ++i) text += Stripped(Encode(Joined(), e.iconvName));
        const ByteString whole = RecoverStrippedHighBits(text, e.kind);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                        std::size_t{1000}, std::size_t{65536}}) {
            EXPECT_EQ(InPieces(text, e.kind, piece), whole) << e.label << ", pieces of " << piece;
        }
    }
}

// The same in Western European text, where a compound's letters are read
// back along the readings.
TEST(StrippedTextRecoverer, WesternPiecesGiveWhatTheWholeTextGives) {
    // Each compound once: what the recovery makes of a word it has met is
    // remembered, and only a new one is read back.
    std::string utf8;
    for (const char* head : {"sous", "contre", "avant", "entre", "demi", "auto"}) {
        for (const char* tail :
             {"répertoires", "réseaux", "mémoires", "éléments", "étapes", "écrans"}) {
            utf8 += std::string(head) + tail + " ";
        }
        utf8 += "\r\n";
    }
    const ByteString text = Stripped(Encode(utf8, "WINDOWS-1252"));
    const ByteString whole = RecoverStrippedHighBits(text, StrippedEncoding::Windows1252);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
        EXPECT_EQ(InPieces(text, StrippedEncoding::Windows1252, piece), whole)
            << "pieces of " << piece;
    }
}

// Recoverers of one model on one thread share what they learn of it, and a
// new thread starts with nothing learnt. Recoverers fed in turns read as each
// reads alone on a thread of its own (made on this one), down to how close
// every call was, which any cost taken from another model moves: two in the
// two encodings of the Japanese model, and two of other models given the
// same EUC bytes, which number the characters of all three alike.
TEST(StrippedTextRecoverer, RecoverersTakingTurnsReadAsEachAlone) {
    struct Reader {
        explicit Reader(StrippedEncoding kind) : r(kind) { r.ExplainBelow(100.0); }
        StrippedTextRecoverer r;
        ByteString out;
        std::vector<std::tuple<Offset, Offset, double>> calls;  // start, end, margin
        void Finish() {
            r.Finish(out);
            for (const UncertainSpan& u : r.TakeUncertain()) {
                calls.emplace_back(u.start, u.end, u.margin);
            }
        }
    };
    constexpr std::size_t kPiece = 100;
    ByteString euc;
    ByteString sjis;
    for (int n = 0; n < 40; ++n) {
        euc += Stripped(Encode(Joined(), "EUC-JP"));
        sjis += Stripped(Encode(Joined(), "SHIFT_JIS"));
    }
    const std::pair<StrippedEncoding, const ByteString*> texts[] = {
        {StrippedEncoding::EucJp, &euc},
        {StrippedEncoding::ShiftJis, &sjis},
        {StrippedEncoding::EucKr, &euc},
        {StrippedEncoding::Gb2312, &euc},
    };
    std::vector<std::unique_ptr<Reader>> readers;
    for (const auto& [kind, text] : texts) readers.push_back(std::make_unique<Reader>(kind));
    for (std::size_t at = 0; at < std::max(euc.size(), sjis.size()); at += kPiece) {
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const ByteString& text = *texts[i].second;
            if (at < text.size()) {
                readers[i]->r.Feed(std::string_view(text).substr(at, kPiece), readers[i]->out);
            }
        }
    }
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const auto& [kind, text] = texts[i];
        Reader& inTurns = *readers[i];
        inTurns.Finish();
        Reader alone(kind);
        std::thread([&] {
            for (std::size_t at = 0; at < text->size(); at += kPiece) {
                alone.r.Feed(std::string_view(*text).substr(at, kPiece), alone.out);
            }
            alone.Finish();
        }).join();
        const char* name = InfoOf(kind).name;
        EXPECT_FALSE(alone.calls.empty()) << name;
        EXPECT_TRUE(inTurns.out == alone.out) << name;
        EXPECT_TRUE(inTurns.calls == alone.calls) << name;
    }
}

// A long run of 0x02 (a stripped Shift_JIS lead byte, which pairs with the
// next byte either way) keeps two readings alive for thousands of bytes. Past
// the limit the best reading so far is written: the bytes held back stay
// bounded (the line's lookahead comes on top), and what is written keeps the
// length and is made of the tool's readings.
TEST(StrippedTextRecoverer, HoldsBackNoMoreThanItsLimit) {
    constexpr Offset kLimit = 600;
    constexpr std::size_t kPiece = 64;
    const ByteString text(20000, '\x02');
    StrippedTextRecoverer r(StrippedEncoding::ShiftJis, kLimit);
    ByteString out;
    std::size_t mostHeld = 0;
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
        r.Feed(std::string_view(text).substr(at, kPiece), out);
        mostHeld = std::max(mostHeld, std::min(text.size(), at + kPiece) - out.size());
    }
    r.Finish(out);
    EXPECT_EQ(out.size(), text.size());
    EXPECT_LE(mostHeld, static_cast<std::size_t>(kLimit) + 4096 + kPiece);
    EXPECT_TRUE(MadeOfToolReadings(text, out, ToolKind::Sjis));
}

TEST(PreferredReadingAt, AnswersInTheToolsTerms) {
    // "これは" stripped, then " OK", in both encodings.
    const ByteString euc = Stripped(Encode("これはテストです OK\r\n", "EUC-JP"));
    const ByteString sjis = Stripped(Encode("これはテストです OK\r\n", "SHIFT_JIS"));
    struct Case {
        const char* name;
        const ByteString& text;
        StrippedEncoding kind;
        Offset p;
        PreferredReading want;
    };
    const Case cases[] = {
        // A stripped character: the two-byte candidate of the EUC tool.
        {"euc kanji start", euc, StrippedEncoding::EucJp, 0, {2, 2, false}},
        {"euc next char", euc, StrippedEncoding::EucJp, 2, {2, 2, false}},
        // An ASCII letter stays; the EUC tool offers it as candidate 1.
        {"euc ascii", euc, StrippedEncoding::EucJp, 17, {1, 1, true}},
        // Asked in the middle of a character, the answer still starts there:
        // the byte "3" of "$3" read on its own.
        {"euc mid char", euc, StrippedEncoding::EucJp, 1, {1, 1, true}},
        // S-JIS "こ" 82 B1 stripped to 02 31: lead restored, trail's high bit too.
        {"sjis kanji start", sjis, StrippedEncoding::ShiftJis, 0, {2, 2, false}},
        {"sjis ascii", sjis, StrippedEncoding::ShiftJis, 17, {1, 1, true}},
        // The last byte: the tool offers nothing there, so leave it.
        {"last byte",
         euc,
         StrippedEncoding::EucJp,
         static_cast<Offset>(euc.size() - 1),
         {1, 0, true}},
    };
    for (const Case& c : cases) {
        const PreferredReading got = PreferredReadingAt(c.text, c.kind, c.p);
        EXPECT_EQ(got.length, c.want.length) << c.name;
        EXPECT_EQ(got.candidate, c.want.candidate) << c.name;
        EXPECT_EQ(got.bLeave, c.want.bLeave) << c.name;
    }
}

// A mail as it reaches a user: English headers, a Japanese body in
// paragraphs with blank lines between, a table set with tabs, quoted lines;
// LF line ends.
ByteString Mail(const Encoding& e) {
    const std::string name = e.kind == StrippedEncoding::EucJp ? "eucjp" : "sjis";
    std::ifstream f(SKARVEL_TEST_DATA "/mail_lf_" + name + ".txt", std::ios::binary);
    EXPECT_TRUE(f) << name;
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The intact text's line ends, from `from` on, written as `end`: there a 0x0A
// is only ever a line end.
ByteString WithLineEnds(const ByteString& text, const char* end, std::size_t from = 0) {
    ByteString out = text.substr(0, from);
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\n') {
            out += end;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct LineEnds {
    const char* name;
    ByteString (*make)(const ByteString& lf);
};

const LineEnds kLineEnds[] = {
    {"LF", [](const ByteString& t) { return t; }},
    {"CR LF", [](const ByteString& t) { return WithLineEnds(t, "\r\n"); }},
    {"lone CR", [](const ByteString& t) { return WithLineEnds(t, "\r"); }},
    // Headers with CR LF, the body as it was.
    {"mixed",
     [](const ByteString& t) {
         const std::size_t body = t.find("\n\n") + 1;
         return WithLineEnds(t.substr(0, body), "\r\n") + t.substr(body);
     }},
};

// Line ends, blank lines and tabs are bytes that a stripped Shift_JIS lead
// byte (0x8A, 0x8D, 0x89) also turns into; they stay what they were.
TEST(RecoverStrippedHighBits, KeepsTheLayoutOfAMail) {
    for (const Encoding& e : kEncodings) {
        for (const LineEnds& l : kLineEnds) {
            const ByteString mail = l.make(Mail(e));
            EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(mail), e.kind)), Hex(mail))
                << e.label << ", " << l.name;
        }
    }
}

// A stripped 各 (8A 65) reads as a line end and "e": a line break the text
// never had, before a word that often starts a sentence.
TEST(RecoverStrippedHighBits, MakesNoLineBreakOutOfAKanji) {
    const char* const texts[] = {
        "設定を変更した。\n\n各 USER の値は別に保存される。\n",
        "端末は各 TTY ごとに開かれる。\n各 TTY はそれぞれ独立している。\n",
        // 株 (8A 94) after an opening bracket: wrapped text is not broken there.
        "社名(株)山田商店\n",
        // 幹 (8A B2) in brackets, which pair up on their line.
        "設定を変更した。\n\n木の部分(幹)を描く。\n",
        "開発の本流(いわゆる幹)から枝を切る。\n",
    };
    for (const char* text : texts) {
        const ByteString sent = Encode(text, "SHIFT_JIS");
        EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(sent), StrippedEncoding::ShiftJis)),
                  Hex(sent))
            << text;
    }
}

// Pressing Enter in the S-JIS or EUC tool from `from` until `to` (the end
// of the text): the advised reading taken where there is one, else the
// character stepped over.
ByteString EnterThrough(ByteString text, StrippedEncoding kind, Offset from = 0,
                        std::optional<Offset> to = std::nullopt) {
    const ToolKind tool = kind == StrippedEncoding::EucJp ? ToolKind::Euc : ToolKind::Sjis;
    StrippedAdvice advice;
    Offset p = from;
    while (p + 1 < static_cast<Offset>(text.size()) && (!to || p < *to)) {
        const PreferredReading r = advice.At(text, kind, p);
        if (r.bLeave || r.candidate == 0) {
            p += std::max<Offset>(1, r.length);
            continue;
        }
        const ByteString c = ComputeCandidates(tool, text, p).cand[r.candidate - 1];
        text.replace(static_cast<std::size_t>(p), c.size(), c);
        p += static_cast<Offset>(c.size());
    }
    return text;
}

TEST(StrippedAdvice, EnterThroughAMailGivesTheRecovery) {
    for (const Encoding& e : kEncodings) {
        for (const LineEnds& l : kLineEnds) {
            const ByteString stripped = Stripped(l.make(Mail(e)));
            EXPECT_EQ(Hex(EnterThrough(stripped, e.kind)),
                      Hex(RecoverStrippedHighBits(stripped, e.kind)))
                << e.label << ", " << l.name;
        }
    }
}

// In a text too long to be recovered whole at every step, the advice for a
// line far inside it still walks to what the recovery of the whole gives.
TEST(StrippedAdvice, WalksALineOfALongTextAsTheWholeRecovery) {
    for (const Encoding& e : kEncodings) {
        const ByteString mail = Stripped(Mail(e));
        ByteString text;
        while (text.size() < 300000) text += mail;
        const ByteString whole = RecoverStrippedHighBits(text, e.kind);
        // The body's first line of tabs, in a copy of the mail in the middle.
        const std::size_t from = text.size() / 2 / mail.size() * mail.size() + mail.find('\t');
        const std::size_t to = from + 40;
        text = EnterThrough(text, e.kind, static_cast<Offset>(text.rfind('\n', from) + 1),
                            static_cast<Offset>(to));
        EXPECT_EQ(Hex(text.substr(from, to - from)), Hex(whole.substr(from, to - from))) << e.label;
    }
}

// After the user chose a reading against the advice, the advice for the
// rest is read from the text as it now is, not from what it was.
TEST(StrippedAdvice, FollowsTheTextAfterAnOverride) {
    for (const Encoding& e : kEncodings) {
        const ToolKind tool = e.kind == StrippedEncoding::EucJp ? ToolKind::Euc : ToolKind::Sjis;
        const ByteString stripped = Stripped(Encode("明日の会議は三時からです。\n", e.iconvName));
        StrippedAdvice advice;
        for (Offset at = 0; at + 2 < static_cast<Offset>(stripped.size()); at += 2) {
            const PreferredReading advised = advice.At(stripped, e.kind, at);
            const CandidateSet offer = ComputeCandidates(tool, stripped, at);
            for (int k = 1; k <= offer.count; ++k) {
                const ByteString& c = offer.cand[k - 1];
                if (c.empty() || k == advised.candidate) continue;
                ByteString text = stripped;
                text.replace(static_cast<std::size_t>(at), c.size(), c);
                const Offset next = at + static_cast<Offset>(c.size());
                const PreferredReading got = advice.At(text, e.kind, next);
                const PreferredReading fresh = PreferredReadingAt(text, e.kind, next);
                EXPECT_EQ(got.length, fresh.length) << e.label << " at " << at << ", field " << k;
                EXPECT_EQ(got.candidate, fresh.candidate)
                    << e.label << " at " << at << ", field " << k;
                EXPECT_EQ(got.bLeave, fresh.bLeave) << e.label << " at " << at << ", field " << k;
            }
        }
    }
}

}  // namespace
}  // namespace skarvel

namespace skarvel {
namespace {

// The other scripts, each with sentences of the kind its mail carries.
struct Script {
    StrippedEncoding kind;
    const char* iconvName;
    std::array<const char*, 3> sentences;
};

const Script kScripts[] = {
    {StrippedEncoding::EucKr,
     "EUC-KR",
     {"파일을 열 수 없습니다.\r\n", "설정 파일은 홈 디렉터리에 있습니다.\r\n",
      "이 명령은 선택한 셀의 값을 반환합니다.\r\n"}},
    {StrippedEncoding::Gb2312,
     "GB2312",
     {"无法打开文件。\r\n", "配置文件位于主目录中。\r\n", "此命令返回所选单元格的值。\r\n"}},
    {StrippedEncoding::Big5,
     "BIG5",
     {"無法開啟檔案。\r\n", "設定檔位於主目錄中。\r\n", "此命令傳回所選儲存格的值。\r\n"}},
    {StrippedEncoding::Koi8R,
     "KOI8-R",
     {"Не удалось открыть файл.\r\n", "Файл настроек находится в домашнем каталоге.\r\n",
      "Эта команда возвращает значение выбранной ячейки.\r\n"}},
    {StrippedEncoding::Windows1252,
     "WINDOWS-1252",
     {"Le fichier de configuration se trouve dans le répertoire personnel.\r\n",
      "Die Größe der Datei ist unbekannt.\r\n",
      "No se puede abrir el archivo de configuración.\r\n"}},
};

std::string JoinedOf(const Script& s) {
    std::string all;
    for (const char* line : s.sentences) all += line;
    return all;
}

TEST(RecoverStrippedHighBits, EveryScriptComesBack) {
    for (const Script& s : kScripts) {
        const char* name = InfoOf(s.kind).name;
        for (const char* line : s.sentences) {
            const ByteString sent = Encode(line, s.iconvName);
            EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(sent), s.kind)), Hex(sent))
                << name << ": " << line;
        }
        // Intact text stays as it is.
        const ByteString intact = Encode(JoinedOf(s), s.iconvName);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(intact, s.kind)), Hex(intact)) << name;
        // A text repaired by hand up to the middle of its second line: the
        // repaired part stays, the stripped rest comes back.
        const std::string second = s.sentences[1];
        std::size_t mid = second.size() / 2;
        while ((static_cast<unsigned char>(second[mid]) & 0xC0) == 0x80) ++mid;
        const ByteString head = Encode(s.sentences[0] + second.substr(0, mid), s.iconvName);
        const ByteString half = head + Stripped(intact.substr(head.size()));
        EXPECT_EQ(Hex(RecoverStrippedHighBits(half, s.kind)), Hex(intact)) << name;
    }
}

// Intact lines that end in ASCII which the model, on its own, would read as
// stripped characters: the readings that start repairing the tail must not
// crowd the one that leaves the line alone out of the search.
TEST(RecoverStrippedHighBits, IntactLineKeepsAnAsciiTailTheModelWouldRead) {
    const struct {
        StrippedEncoding kind;
        const char* iconvName;
        const char* line;
    } cases[] = {
        {StrippedEncoding::Gb2312, "GB2312", "本机支持 X.25 Q-bit\r\n"},
        {StrippedEncoding::Big5, "BIG5", "請參閱 @ISA\r\n"},
        {StrippedEncoding::Koi8R, "KOI8-R", "Смотрите также: mq_send(3), mq_open(3),\r\n"},
        {StrippedEncoding::Koi8R, "KOI8-R", "Пример: \"ТОЧКА_МОНТИРОВАНИЯn\"\r\n"},
    };
    for (const auto& c : cases) {
        const ByteString intact = Encode(c.line, c.iconvName);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(intact, c.kind)), Hex(intact)) << c.line;
    }
}

// Each line, encoded, stripped and recovered, comes back as it was sent.
void ExpectLinesComeBack(std::initializer_list<const char*> lines, StrippedEncoding kind,
                         const char* iconvName) {
    for (const char* line : lines) {
        const ByteString sent = Encode(line, iconvName);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(sent), kind)), Hex(sent)) << line;
    }
}

// Both readings of these are words; the one seen far more often, or with
// these neighbours, wins, and a word seen in running text is known in a
// heading's capitals too. English counts as one of the languages.
TEST(RecoverStrippedHighBits, WesternWordsByHowOftenSeenInAnyCase) {
    ExpectLinesComeBack(
        {"Este carácter no es válido.\r\n", "ERROR: NO SE PUEDE CREAR EL DIRECTORIO ESPECÍFICO\r\n",
         // a rarer word, in capitals: the letters weigh as small ones
         "Cette licence est LÉGALE en France.\r\n",
         // words alike once stripped, told apart by their neighbours
         "El archivo no está disponible en esta versión.\r\n",
         "Es más rápido que el otro método.\r\n",
         // a short word, seen far more often than its stripped twin
         "Le programme ne démarre pas, ça arrive.\r\n",
         // words seen, against letters that the character model prefers
         "Es un caso análogo al anterior.\r\n", "Une copie collectée par le système.\r\n",
         "Die Zeitüberschreitungen werden gemeldet.\r\n",
         // a word of three accents, whose spelling must outlast the others
         // until the word ends and is known
         "Les fichiers téléchargés sont vérifiés.\r\n",
         // forms that training never showed, known by how words end
         "Los archivos se sincronizarán esta noche.\r\n",
         "Les mines non explosées sont indiquées par un drapeau.\r\n",
         // names that mail greets and signs with, and everyday words that
         // documentation seldom uses, known from spelling dictionaries
         "Merci, Hélène\r\n", "Gruß aus Zürich, Björn\r\n", "Nous sommes en détresse.\r\n",
         "Un défi de taille.\r\n",
         // compounds never seen whole, of two words seen
         "Die Systemüberprüfung wurde abgeschlossen.\r\n", "Les sousrépertoires sont créés.\r\n",
         // English quoted in a mail, whose words have Spanish or French
         // twins ("presentó"): known as English
         "This message was blocked because its content presents a potential security issue.\r\n",
         "The correctness of the entries is checked.\r\n"},
        StrippedEncoding::Windows1252, "WINDOWS-1252");
}

// What a word reads as does not depend on where the thread read it before:
// a compound met first at a line's end, after its CR, still earns its tail.
TEST(RecoverStrippedHighBits, AWordReadsTheSameAfterAnotherText) {
    const ByteString sent =
        Encode("Die Systemüberprüfung wurde abgeschlossen.\r\n", "WINDOWS-1252");
    const ByteString before = Encode("Zur Systemüberprüfung\r\n", "WINDOWS-1252");
    ByteString after;
    std::thread([&] {
        RecoverStrippedHighBits(Stripped(before), StrippedEncoding::Windows1252);
        after = RecoverStrippedHighBits(Stripped(sent), StrippedEncoding::Windows1252);
    }).join();
    EXPECT_EQ(Hex(after), Hex(sent));
}

// Guillemets pair up on a line, either way round, where the stripped closing
// one (';' for », '+' for «) would otherwise stay a semicolon or a plus; a
// plus or semicolon of the text stays one.
TEST(RecoverStrippedHighBits, GuillemetsPairUp) {
    ExpectLinesComeBack({"Le fichier «config» est lu au démarrage.\n", "Le mot «lire» est court.\n",
                         "Die »config«Datei wird gelesen.\n", "Der Wert »a+b« wird akzeptiert.\n",
                         "Die Datei »config« wird gelesen; danach geht es weiter.\n"},
                        StrippedEncoding::Windows1252, "WINDOWS-1252");
}

// Identifiers and acronyms amid Russian text, whose letters stripped Cyrillic would also
// make, stay as they are, also where a part of one reads as a Russian word;
// a Russian word in a form the training text lacks is still recovered.
TEST(RecoverStrippedHighBits, IdentifiersAmidRussian) {
    ExpectLinesComeBack({"Программа для DOS не работает.\r\n",
                         "Вызов вернёт ошибку EAGAIN, если очередь полна.\r\n",
                         "Подробности смотрите в getrandom(2) и epoll(7).\r\n",
                         // An English word that names a manual page reads as
                         // well as a Russian one in capitals (СИГНАЛ).
                         "Подробности смотрите в signal(7) и в process(5).\r\n",
                         "Процесс получает состояние USER_PROCESS после входа в систему.\r\n",
                         "Запись с типом INIT_PROCESS создаётся при запуске.\r\n",
                         "Файл настроек находится в домашнем каталоге.\r\n",
                         "Контроллер DMA передаёт данные без участия процессора.\r\n",
                         // an acronym whose Cyrillic reading has no vowel
                         "Код SGR задаёт цвет текста.\r\n",
                         // a word that training never showed, but whose
                         // ending Russian words often have
                         "При работе эти устройства передают радиосигналы.\r\n"},
                        StrippedEncoding::Koi8R, "KOI8-R");
}

// A sign that training never showed is no reading of a space or a digit
// (KOI8-R's box-drawing characters), but stays one of a control byte: the
// stripped dots of a hidden password ('·', 0x9E, as 0x1E).
TEST(RecoverStrippedHighBits, SignsTrainingNeverShowed) {
    ExpectLinesComeBack({"Пароль показан точками: ·····, а не буквами.\r\n",
                         "Версия 3 вышла 12 мая 2024 года.\r\n"},
                        StrippedEncoding::Koi8R, "KOI8-R");
}

// The rows of a table of a character set give each character's code beside
// it: the code decides a letter that nothing around it could, also one that
// stripping made a tab (‰, 0x89), also where the table is of another
// character set (ISO 8859-5's CF is П), and so does the letter that ends a
// Russian name; the codes stay as they are ("CF", not "цф").
TEST(RecoverStrippedHighBits, RowsOfACodeTable) {
    const std::tuple<StrippedEncoding, const char*, const char*> tables[] = {
        {StrippedEncoding::Windows1252, "WINDOWS-1252",
         "Oct\tDec\tHex\tChar\tDescription\n"
         "302\t194\tC2\tÂ\tLATIN CAPITAL LETTER A WITH CIRCUMFLEX\n"
         "311\t201\tC9\tÉ\tLATIN CAPITAL LETTER E WITH ACUTE\n"
         "211\t137\t89\t‰\tPER MILLE SIGN\n"
         "> 361\t241\tF1\tñ\tLATIN SMALL LETTER N WITH TILDE\n"
         "101\t65\t41\tA\tLATIN CAPITAL LETTER A\n"},
        {StrippedEncoding::Koi8R, "KOI8-R",
         "343   227   E3   Ц   прописная буква\n"
         "306   198   C6   ф   строчная буква эф\n"
         // ISO 8859-5's codes; the name ends in the letter
         "306\t198\tC6\tЦ\tпрописная буква Ц\n"
         "315\t205\tCD\tЭ\tпрописная буква Э\n"},
    };
    for (const auto& [kind, name, table] : tables) {
        const ByteString sent = Encode(table, name);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(sent), kind)), Hex(sent)) << name;
    }
    const ByteString foreign = Encode("317\t207\tCF\tП\tпрописная буква пе\n", "KOI8-R");
    EXPECT_EQ(RecoverStrippedHighBits(Stripped(foreign), StrippedEncoding::Koi8R).substr(0, 12),
              foreign.substr(0, 12));
}

// An ASCII word amid Chinese text, whose stripped letters also read as a
// pair of rare characters, is known from the model's training text; a
// number stays one also where no space sets it apart.
TEST(RecoverStrippedHighBits, AsciiWordAmidChinese) {
    ExpectLinesComeBack({"请检查 SCSI 卡的设置。\r\n", "超时可以从30分钟到5个小时。\r\n",
                         // two digits that also read as a common character (倍, 补)
                         "一个16位的数\r\n", "共有 29 种语言可用\r\n"},
                        StrippedEncoding::Gb2312, "GB2312");
}

// The English lines of a Chinese mail stay English, where the first two
// letters of one would read as a character ("On" as 项).
TEST(RecoverStrippedHighBits, EnglishLinesOfAChineseMail) {
    const std::pair<StrippedEncoding, const char*> mails[] = {
        {StrippedEncoding::Gb2312, "GB2312"},
        {StrippedEncoding::Big5, "BIG5"},
    };
    for (const auto& [kind, name] : mails) {
        const std::string chinese =
            kind == StrippedEncoding::Big5 ? "> 這是一個測試。\n" : "> 这是一个测试。\n";
        const ByteString sent = Encode(
            "On Sun, 28 Feb 1999, Hanako wrote:\n" + chinese + "\nIn the meantime, see below.\n",
            name);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(sent), kind)), Hex(sent)) << name;
    }
}

// The Japanese model's costs after any two characters are those of one
// distribution over what follows: readings that take two characters and
// readings that take one are then weighed on one scale.
TEST(CharModel, JapaneseCostsAreADistribution) {
    const recover::CharModel& m = recover::CharModel::BuiltIn(recover::Script::Japanese);
    const ByteString euc = Encode("日本語の。", "EUC-JP");
    const auto id = [&](std::size_t i) {
        return recover::EucCharId(reinterpret_cast<const unsigned char*>(euc.data()) + i, 2);
    };
    const std::pair<recover::CharId, recover::CharId> contexts[] = {
        {recover::kNewline, recover::kNewline},  // a line's start
        {id(0), id(2)},                          // 日本: seen together
        {id(4), id(6)},                          // 語の
        {id(8), 'x'},                            // 。x: never seen
        {'a', 'b'},
    };
    for (const auto& [a, b] : contexts) {
        double total = 0;
        for (recover::CharId c = 0; c <= m.NoChar(); ++c) {
            if (c == m.NoChar() || m.Defined(c)) total += std::exp(-m.Cost(a, b, c));
        }
        // (A weighted geometric mean of the three orders loses a third to a
        // half of the mass, unevenly from one context to the next.)
        EXPECT_NEAR(total, 1.0, 0.05) << a << " " << b;
    }
}

// Pressing Enter in the General tool from the start of a text to its end.
ByteString GeneralToolWalk(ByteString text, StrippedEncoding kind) {
    StrippedAdvice advice;
    Offset p = 0;
    while (p + 1 < static_cast<Offset>(text.size())) {
        const PreferredReading r = advice.At(text, kind, p, ToolKind::General);
        if (r.bLeave || r.candidate == 0) {
            p += std::max<Offset>(1, r.length);
            continue;
        }
        const ByteString c = ComputeCandidates(ToolKind::General, text, p).cand[r.candidate - 1];
        text.replace(static_cast<std::size_t>(p), c.size(), c);
        p += static_cast<Offset>(c.size());
    }
    return text;
}

// An attachment's base64, whose lines a stripped two-byte text could be read
// into, and its short last line.
const char* const kAttachment =
    "OQyMfXJHNCzYEA8vb3cNZdZw5Y4DUdiujk9urDQvwjG3sIcW6z/BKJa5YiMXdJQodzPCjui6U721\n"
    "a4gkV31T7MKKcKYcdRChzYkhbKFs/8rqSYdHfobbzLlwRvwuGDhOUdggxcPvgAU6iK45lt5Q6AGG\n"
    "WzaYZU6/\n";

// A file uuencoded into a mail, as before MIME: every byte of it is one a
// stripped character could have lost its high bit from.
const char* const kUuencoded = R"uu(begin 644 notes.bin
M@:9E>V(ZE?-Y2@&/#OY88<9=J:0\+(7P:'-B)"EFX"<S;*@L,.PH-HOC/K,<
MSGYP\<Y&Q 81&OT4M]T\@_H<\3!+F"\(^+34 !_V2@T$>BWN.L?S-$5ZA6LL
*4E1,#!EWPM7ZB0
`
end
)uu";

// Mail's own marks, which stripping never made: read as characters whose
// two bytes are alike (Big5 限 is a stripped "--", EUC-KR 씨 ">>" and 슬
// "=="), a signature delimiter, a quote prefix or a rule would be lost. The
// ids and signatures of the header fields that servers write, those of web
// addresses, and a uuencoded file.
// Indented lines too: a tab is a stripped ‰ in Windows-1252; base64, the
// encoded words of header fields, percent escapes, quoted-printable's escapes
// and soft line breaks, and keys in hexadecimal.
TEST(RecoverStrippedHighBits, LeavesTheMarksOfAMailAsTheyAre) {
    std::vector<std::pair<StrippedEncoding, std::string>> mails;
    // Web addresses only in the two-byte encodings: in a single-byte one a
    // stripped letter is a letter still, and the model reads an address as
    // it may hold the text's own words (ftp.пример.рф/путь).
    const auto mail = [](const char* a, const char* b, const char* c, bool bWide = true) {
        const auto lf = [](std::string line) {
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
            return line;
        };
        const std::string web = bWide ? "Watch https://example.com/v/dQ0j4QaZ8dW or "
                                        "<https://example.com/s?id=Kx0jR4>.\n"
                                      : "";
        return "Received: from mail.example.org (mail.example.org [192.0.2.7])\n"
               "\tby mx.example.net with ESMTP id q4RJx0jK017765;\n"
               "\tMon, 1 Mar 1999 10:30:00 +0900\n"
               "DKIM-Signature: v=1; a=rsa-sha256; d=example.org; s=mail;\n"
               "\tbh=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=;\n"
               "\tb=Qz0jW4kq7LmNpXrT2vYb8AcDeFgHiJkLmNoPqRsTuVwXyZ0123456789abcdefghij\n"
               "Message-ID: <19990301.Kx0j4QaZ@mail.example.org>\n"
               "X-MimeOLE: Produced By Microsoft MimeOLE V5.50.4133.2400\n"
               "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQiAbJEJCQE86GyhC?= <taro@example.org>\n"
               "Subject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?=\n\n"
               "See http://example.com/wiki/%E6%97%A5%E6%9C%AC for the key 3F2A-9B7C-11D0-ABCD\n"
               "and sha1 da39a3ee5e6b4b0d3255bfef95601890afd80709.\n" +
               web +
               "Quoted: =E4=BD=A0=E5=A5=BD=EF=BC=8C =E7=9A=84 soft =\nbreak.\n"
               "Write to felix@giraffe.org, or <bugs@giraffe.org>.\n>> " +
               lf(a) + "> > " + lf(b) + "\n" + lf(c) +
               "=====================\n+------+------+\n-----\n" + lf(a) + "\t" + lf(b) + "    " +
               lf(c) + "\n" + kUuencoded + "-- \nTaro\n\n" + kAttachment;
    };
    for (const Encoding& e : kEncodings) {
        mails.emplace_back(e.kind,
                           Encode(mail(kSentences[0], kSentences[1], kSentences[2]), e.iconvName));
    }
    for (const Script& s : kScripts) {
        mails.emplace_back(s.kind, Encode(mail(s.sentences[0], s.sentences[1], s.sentences[2],
                                               s.kind != StrippedEncoding::Koi8R &&
                                                   s.kind != StrippedEncoding::Windows1252),
                                          s.iconvName));
    }
    // Quoted text whose first character has a stripped lead byte of '>'
    // (上 is ">e", 안 ">H"): a quote mark only where a space or a mark
    // follows.
    mails.emplace_back(StrippedEncoding::EucJp,
                       Encode("> 上の記述では、設定を変更する。\n> > 上記のとおり。\n", "EUC-JP"));
    mails.emplace_back(
        StrippedEncoding::EucKr,
        Encode("> 안녕하세요, 테스트입니다.\n>> 아이콘을 클릭하십시오.\n", "EUC-KR"));
    // An attachment after a blank line: the line end before it, read as a
    // stripped lead byte, would take the first letter of the base64 as its
    // trail byte.
    mails.emplace_back(
        StrippedEncoding::ShiftJis,
        Encode("佐藤さん\n\n資料を添付します。\n\n-- \nTaro\n\n--XYZ\n"
               "Content-Transfer-Encoding: base64\n\n"
               "R4YIBsVEefYcBAds1nd4nRx6E8WxCpjh5jQ/vY3HwZpVJ+UcbMcymb/RRumzIP0BaugVHi07r0m/\n"
               "roaN90k/hoAMgcZVfYbgWkYatT8E6Rb9FA3SPNPicTggLxUi65sj\n--XYZ--\n",
               "SHIFT_JIS"));
    for (const auto& [kind, text] : mails) {
        const ByteString recovered = RecoverStrippedHighBits(Stripped(text), kind);
        EXPECT_EQ(Hex(recovered), Hex(text)) << InfoOf(kind).name;
        // The tool that walks it with Enter steps over the marks alike.
        const ByteString walked = ToolOf(kind) == ToolKind::General
                                      ? GeneralToolWalk(Stripped(text), kind)
                                      : EnterThrough(Stripped(text), kind);
        EXPECT_EQ(Hex(walked), Hex(recovered)) << InfoOf(kind).name;
    }
}

// A multipart message's boundaries, where its fields declare them and on
// the lines that part it, are its structure: read into a character ("0j" is
// Big5 國, "Kx" KOI8-R кь) a single byte changed, and the message no longer
// parts. A part recovered on its own is told the boundaries declared before
// it.
TEST(RecoverStrippedHighBits, LeavesMultipartBoundariesAsTheyAre) {
    const std::string outer = "Kx0j4QaZ.8dWn2Lp.Rt7Yc1Vb";
    const std::string inner = "=_alt_0j4Q7s2K";
    for (const Script& s : kScripts) {
        const std::string part = "--" + inner + "\nContent-Type: text/plain\n\n" + s.sentences[0] +
                                 "\n--" + inner + "--\n\n--" + outer + "--\n";
        const std::string mail =
            "From: Lin <lin@example.org>\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"" +
            outer + "\"\n\n--" + outer +
            "\nContent-Type: multipart/alternative;\n BOUNDARY=" + inner + "\n\n" + part;
        const ByteString sent = Encode(mail, s.iconvName);
        EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(sent), s.kind)), Hex(sent))
            << InfoOf(s.kind).name;
        const ByteString alone = Encode(part, s.iconvName);
        const std::vector<std::string> declared{outer, inner};
        EXPECT_EQ(Hex(RecoverStrippedHighBits(Stripped(alone), s.kind, declared)), Hex(alone))
            << InfoOf(s.kind).name;
    }
}

// The General tool, walked with Enter through a stripped text, gives what
// the one-step recovery gives.
TEST(StrippedAdvice, GeneralToolWalkGivesTheRecovery) {
    for (const Script& s : kScripts) {
        const ByteString text = Stripped(Encode(JoinedOf(s), s.iconvName));
        ASSERT_EQ(ToolOf(s.kind), ToolKind::General);
        EXPECT_EQ(Hex(GeneralToolWalk(text, s.kind)), Hex(RecoverStrippedHighBits(text, s.kind)))
            << InfoOf(s.kind).name;
    }
}

TEST(FindStrippedEncoding, KnowsTheNamesUsersType) {
    const std::pair<const char*, StrippedEncoding> names[] = {
        {"euc-jp", StrippedEncoding::EucJp},
        {"EUCJP", StrippedEncoding::EucJp},
        {"euc_jp", StrippedEncoding::EucJp},
        {"Shift_JIS", StrippedEncoding::ShiftJis},
        {"sjis", StrippedEncoding::ShiftJis},
        {"SHIFT-JIS", StrippedEncoding::ShiftJis},
        {"euc-kr", StrippedEncoding::EucKr},
        {"gb2312", StrippedEncoding::Gb2312},
        {"EUC-CN", StrippedEncoding::Gb2312},
        {"Big5", StrippedEncoding::Big5},
        {"koi8-r", StrippedEncoding::Koi8R},
        {"windows-1252", StrippedEncoding::Windows1252},
        {"ISO-8859-1", StrippedEncoding::Windows1252},
        // A converter's name, as a window's display encoding gives it.
        {"windows-31j", StrippedEncoding::ShiftJis},
    };
    for (const auto& [name, kind] : names) {
        const StrippedEncodingInfo* info = FindStrippedEncoding(name);
        ASSERT_TRUE(info) << name;
        EXPECT_EQ(info->id, kind) << name;
    }
    EXPECT_FALSE(FindStrippedEncoding("utf-8"));
    EXPECT_FALSE(FindStrippedEncoding("euc"));
}

}  // namespace
}  // namespace skarvel
