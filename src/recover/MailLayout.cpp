#include "recover/MailLayout.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/MailFormat.h"
#include "base/Text.h"
#include "recover/Recover.h"

namespace skarvel::recover {

namespace {

// A mark repeated this often draws a rule; no text repeats a two-byte
// character with both bytes alike twice running.
constexpr std::size_t kRuleLength = 4;
// A line this long of base64's alphabet alone is encoded data (a MIME
// attachment's lines are 76 long, armoured keys' 64).
constexpr std::size_t kDataLine = 60;
// A message's parts nest a few deep; an archive declares a new set in every
// message.
constexpr std::size_t kBoundariesKept = 8;

constexpr std::array<bool, 256> kHexDigit = [] {
    std::array<bool, 256> hex{};
    for (const char c : std::string_view("0123456789abcdefABCDEF"))
        hex[static_cast<unsigned char>(c)] = true;
    return hex;
}();
constexpr std::array<bool, 256> kAlnum = [] {
    std::array<bool, 256> alnum{};
    for (int c = 0; c < 128; ++c) {
        alnum[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return alnum;
}();
constexpr std::array<bool, 256> kRuleMark = [] {
    std::array<bool, 256> marks{};
    for (const char c : std::string_view("-=*_~#+.<>")) marks[static_cast<unsigned char>(c)] = true;
    return marks;
}();

// A reference to a manual page, "signal(7)", "printf(3p)": a program's
// or a function's name, ASCII by its making. Stripped Russian turns
// small letters into capitals and capitals into small ones, so that
// "signal" reads as well as СИГНАЛ, but no text names a manual page in
// Cyrillic. (A stripped Chinese or Korean word before a bracket is a run
// of marks and letters like any name: not there.)
void MarkManualReferences(std::string_view text, LineLayout& out) {
    const auto name = [](char c) {
        return kAlnum[static_cast<unsigned char>(c)] || c == '_' || c == '-' || c == '.';
    };
    for (std::size_t open = text.find('('); open != std::string_view::npos;
         open = text.find('(', open + 1)) {
        std::size_t close = open + 1;
        if (close >= text.size() || text[close] < '1' || text[close] > '9') continue;
        ++close;
        if (close < text.size() && text[close] >= 'a' && text[close] <= 'z') ++close;
        if (close >= text.size() || text[close] != ')') continue;
        if (close + 1 < text.size() && kAlnum[static_cast<unsigned char>(text[close + 1])])
            continue;
        std::size_t a = open;
        while (a > 0 && name(text[a - 1])) --a;
        if (a < open) out.Leave(a, close + 1);
    }
}
// Web addresses of the usual schemes, ASCII by their making, whose ids
// stripped characters could be read into like any letters
// ("youtu.be/Kx0j4Q" is not "Kx國棋"). Where one ends is clear only where
// something sets it apart: brackets around it, or white space on both
// sides. Run up against text ("請看http://...的說明"), the stripped
// characters after it would pass for more of it: the model reads it all
// then, as it does an address that holds a mark addresses seldom have
// and stripped characters often make (quotes, brackets, '|', '^', ...).
bool KnownScheme(std::string_view scheme) {
    static constexpr std::string_view kSchemes[] = {
        "http", "https", "ftp", "ftps", "sftp", "ssh",  "git",    "svn",    "smb",   "nfs", "file",
        "ldap", "ldaps", "irc", "ircs", "news", "nntp", "telnet", "gopher", "rsync", "ws",  "wss"};
    return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                       [&](std::string_view k) { return SameName(scheme, k); });
}
void MarkWebAddresses(std::string_view text, LineLayout& out) {
    const auto schemeChar = [](char c) {
        return IsAsciiAlpha(c) || c == '+' || c == '.' || c == '-';
    };
    const auto space = [](char c) { return c == ' ' || c == '\t'; };
    for (std::size_t at = text.find("://"); at != std::string_view::npos;
         at = text.find("://", at + 3)) {
        std::size_t a = at;
        while (a > 0 && schemeChar(text[a - 1])) --a;
        if (!KnownScheme(text.substr(a, at - a))) continue;
        const char before = a == 0 ? ' ' : text[a - 1];
        std::size_t b = at + 3;
        if (before == '<') {
            while (b < text.size() && text[b] != '>' && !space(text[b])) ++b;
            if (b < text.size() && text[b] == '>') out.Leave(a, b);
            continue;
        }
        if (!space(before)) continue;
        while (b < text.size() && !space(text[b])) ++b;
        // A full stop or a comma that ends the sentence is not the
        // address's.
        while (b > at + 3 && (text[b - 1] == '.' || text[b - 1] == ',')) --b;
        const std::string_view rest = text.substr(at + 3, b - at - 3);
        if (!rest.empty() && rest.find_first_of("\"'()[]{}<>|\\^`!*,;") == std::string_view::npos)
            out.Leave(a, b);
    }
}

// The header fields that mail programs write for each other (Received,
// DKIM-Signature, Message-ID and the like): ids, hashes and signatures,
// ASCII by their making, which stripped characters could be read into
// like any letters ("id q4RJx0jK" is not "id q4浡x國K"). Only in a block of
// header fields where one can start: the text's first line, or the
// line after a part's delimiter or an archive's "From " line. Fields
// that people write (Subject, From, Content-Type's file names) may
// hold text that lost its high bits, and are read as text after their
// names.
bool IsMachineField(std::string_view name) {
    // Clang-format would give each name a line of its own.
    // clang-format off
    static constexpr std::string_view kNames[] = {
        "received", "return-path", "message-id", "resent-message-id", "references",
        "in-reply-to", "date", "resent-date", "mime-version", "content-transfer-encoding",
        "content-id", "content-length", "content-language", "lines", "status", "x-status",
        "x-uidl", "dkim-signature", "domainkey-signature", "authentication-results",
        "received-spf", "delivered-to", "x-original-to", "x-envelope-from", "x-envelope-to",
        "x-apparently-to", "x-sender", "x-loop", "x-authentication-warning", "x-face",
        "x-originating-ip", "precedence", "errors-to", "thread-index", "x-mailer",
        "user-agent", "x-mimeole", "x-priority", "x-msmail-priority", "importance",
        "priority", "x-accept-language", "accept-language"};
    // clang-format on
    static constexpr std::string_view kPrefixes[] = {
        "arc-", "x-google-", "x-gm-", "x-ms-", "x-microsoft-", "x-received", "x-spam-", "x-virus-"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](std::string_view n) { return SameName(name, n); }) ||
           std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                       [&](std::string_view p) { return SameName(name.substr(0, p.size()), p); });
}
// Mail addresses, ASCII by their making, whose letters stripped accents or
// characters could also be ("felix@giraffe.org" is not "géraffe"):
// set apart by a space or brackets, so that text run up against one is
// not taken for part of it.
void MarkAddresses(std::string_view line, LineLayout& out) {
    const auto local = [](char c) {
        return kAlnum[static_cast<unsigned char>(c)] || c == '.' || c == '_' || c == '-' ||
               c == '+';
    };
    const auto domain = [](char c) {
        return kAlnum[static_cast<unsigned char>(c)] || c == '.' || c == '-';
    };
    for (std::size_t at = line.find('@'); at != std::string_view::npos;
         at = line.find('@', at + 1)) {
        std::size_t a = at;
        while (a > 0 && local(line[a - 1])) --a;
        std::size_t b = at + 1;
        while (b < line.size() && domain(line[b])) ++b;
        while (b > at + 1 && line[b - 1] == '.') --b;  // a sentence's full stop
        const std::string_view host = line.substr(at + 1, b - at - 1);
        const std::size_t dot = host.rfind('.');
        if (a == at || dot == std::string_view::npos || dot == 0 || host.size() - dot < 3 ||
            !std::all_of(host.begin() + static_cast<std::ptrdiff_t>(dot) + 1, host.end(),
                         IsAsciiAlpha)) {
            continue;
        }
        const char before = a == 0 ? ' ' : line[a - 1];
        const char after = b == line.size() ? '\n' : line[b];
        const bool bBracketed = before == '<' && after == '>';
        const bool bSpaced = (before == ' ' || before == '\t') &&
                             std::string_view(" \t\r\n,;").find(after) != std::string_view::npos;
        if (bBracketed || bSpaced) out.Leave(a, b);
    }
}
// Tokens of data amid text, ASCII by their making, which stripped
// characters could be read into: percent escapes of a URL (%E6%97%A5),
// and digests and keys in hexadecimal (da39a3ee5e6b4b0d...,
// 3F2A-9B7C-11D0-ABCD).
void MarkDataTokens(std::string_view line, LineLayout& out) {
    const auto hex = [](char c) { return kHexDigit[static_cast<unsigned char>(c)]; };
    const auto alnum = [](char c) { return kAlnum[static_cast<unsigned char>(c)]; };
    bool bQuotedPrintable = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Two escapes or more in a row: a URL's, or quoted-printable's.
        if (line[i] == '%' || line[i] == '=') {
            const char escape = line[i];
            const auto digit = [&](char c) { return escape == '%' ? hex(c) : IsUpperHexDigit(c); };
            std::size_t e = i;
            while (e + 2 < line.size() && line[e] == escape && digit(line[e + 1]) &&
                   digit(line[e + 2])) {
                e += 3;
            }
            if (e >= i + 6) {
                out.Leave(i, e);
                bQuotedPrintable = bQuotedPrintable || escape == '=';
                i = e - 1;
            }
            continue;
        }
        // Groups of hex digits joined by '-' or ':', standing as a token
        // of their own: one group of 16 digits or more, or three groups
        // or more of 8 digits or more in all, with a digit and a letter.
        if (!hex(line[i]) || (i > 0 && alnum(line[i - 1])) || i + 1 >= line.size() ||
            !hex(line[i + 1])) {
            continue;
        }
        std::size_t end = i;
        std::size_t digits = 0, groups = 0, longest = 0;
        bool bDigit = false, bLetter = false;
        while (end < line.size()) {
            std::size_t g = end;
            for (; g < line.size() && hex(line[g]); ++g) {
                (line[g] <= '9' ? bDigit : bLetter) = true;
            }
            if (g - end < 2) break;
            digits += g - end;
            longest = std::max(longest, g - end);
            ++groups;
            end = g;
            if (end + 1 >= line.size() || (line[end] != '-' && line[end] != ':') ||
                !hex(line[end + 1])) {
                break;
            }
            ++end;
        }
        if ((end == line.size() || !alnum(line[end])) && bDigit && bLetter &&
            (longest >= 16 || (groups >= 3 && digits >= 8))) {
            out.Leave(i, end);
            i = end;
        }
    }
    // Quoted-printable's soft line break.
    const std::size_t last = WithoutLineEnd(line).size();
    if (bQuotedPrintable && last > 0 && line[last - 1] == '=') out.Leave(last - 1, last);
}

}  // namespace

void LineLayout::Leave(std::size_t a, std::size_t b) {
    if (leave.empty()) leave.assign(m_size, false);
    std::fill(leave.begin() + static_cast<std::ptrdiff_t>(a),
              leave.begin() + static_cast<std::ptrdiff_t>(b), true);
}

void MailLayout::KnowBoundary(std::string_view value) {
    if (value.empty() ||
        std::find(m_boundaries.begin(), m_boundaries.end(), value) != m_boundaries.end())
        return;
    if (m_boundaries.size() == kBoundariesKept) m_boundaries.erase(m_boundaries.begin());
    m_boundaries.emplace_back(value);
}

// The marks of mail's own layout, which stripping never made: a
// signature delimiter ("-- "), a quote prefix (">> ", "> > "), rules
// drawn with a mark repeated ("-----", "====="), encoded words of header
// fields, and base64. Where a
// two-byte character has two bytes alike, its stripped form is such a
// run (Big5 限 "--", EUC-KR 씨 ">>" and 슬 "=="), and base64 is all
// pairs a stripped character could be; the model, which learnt from text
// without mail's layout, would read them as characters. Their bytes are
// left as they are.
void MailLayout::Read(std::string_view line, bool bLineStart, LineLayout& out) {
    out.Reset(line.size());
    const std::string_view text = WithoutLineEnd(line);
    const auto alnum = [](char c) { return kAlnum[static_cast<unsigned char>(c)]; };
    if (bLineStart) {
        if (text == "-- " || text == "--") out.Leave(0, text.size());
        // Quote marks, with or without a space between them. A mark that
        // something else follows may be the stripped lead of the quoted
        // text's first character ("> >J" is "> 省"): the model reads it.
        std::size_t n = 0;
        while (n < text.size() && text[n] == '>' &&
               (n + 1 == text.size() || text[n + 1] == '>' || text[n + 1] == ' ')) {
            ++n;
            while (n < text.size() && text[n] == ' ') ++n;
        }
        if (n > 0) out.Leave(0, n);
    }
    // A rule covers one byte of every kRuleLength - 1: only those are
    // looked at, as every byte of the text passes here.
    bool bRule = false;
    for (std::size_t i = 0; i < line.size(); i += kRuleLength - 1) {
        const char c = line[i];
        if (!kRuleMark[static_cast<unsigned char>(c)]) continue;
        std::size_t a = i;
        while (a > 0 && line[a - 1] == c) --a;
        std::size_t b = i + 1;
        while (b < line.size() && line[b] == c) ++b;
        if (b - a >= kRuleLength) {
            out.Leave(a, b);
            bRule = true;
        }
        i = b - 1;
    }
    // A line drawn of marks alone, rules and their corners and bars
    // ("+-----+-----+"), is a table's frame.
    if (bRule && std::all_of(line.begin(), line.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
                   (c > ' ' && c < 0x7F && !kAlnum[static_cast<unsigned char>(c)]);
        })) {
        out.Leave(0, line.size());
    }
    MarkDataTokens(line, out);
    // Against the boundaries declared before the line.
    const bool bDelimiter = bLineStart && IsPartDelimiter(text, m_boundaries);
    MarkBoundaries(text, bDelimiter, out);
    MarkMachineFields(text, bLineStart, bDelimiter, out);
    MarkUuencoded(text, bLineStart, out);
    // In a single-byte encoding a stripped letter is a letter still, and
    // a web address may hold words of the text's own language
    // (ftp.пример.рф/путь, wiki/Café): the model reads it. (Stripped
    // accents come back only where they make a word known, so an id
    // stays as it is anyway.) Its manual page references are names it
    // could read as Cyrillic.
    if (m_bSingleByte) {
        MarkManualReferences(text, out);
        MarkCodeTableRow(text, out);
    } else {
        MarkWebAddresses(text, out);
    }
    MarkAddresses(line, out);
    // Encoded words of header fields (=?ISO-2022-JP?B?GyRC...?=), ASCII
    // by their making: their text is base64 or quoted-printable, which
    // stripped characters could be read into.
    for (std::size_t at = line.find("=?"); at != std::string_view::npos;
         at = line.find("=?", at + 2)) {
        const std::size_t charset = line.find('?', at + 2);
        if (charset == std::string_view::npos || charset == at + 2 || charset + 3 >= line.size() ||
            line[charset + 2] != '?' ||
            std::string_view("BbQq").find(line[charset + 1]) == std::string_view::npos)
            continue;
        const std::size_t close = line.find("?=", charset + 3);
        if (close == std::string_view::npos) continue;
        const std::string_view word = line.substr(at, close + 2 - at);
        if (word.find_first_of(" \t\r\n") != std::string_view::npos) continue;
        out.Leave(at, close + 2);
        at = close;
    }
    // A line of base64, an attachment's: its alphabet alone, with digits
    // and both cases. No stripped text runs that long without a space or
    // a mark outside the alphabet, and a long compound of words
    // (JSONBenutzer/NSSKompatibilität) has no digit. The last line of an
    // attachment may be short.
    const bool bAfterData = m_bDataLine;
    m_bDataLine = false;
    if (text.size() >= kDataLine || (bAfterData && !text.empty())) {
        bool bDigit = false, bUpper = false, bLower = false, bOther = false;
        for (std::size_t i = 0; i < text.size() && !bOther; ++i) {
            const char c = text[i];
            bDigit = bDigit || (c >= '0' && c <= '9');
            bUpper = bUpper || (c >= 'A' && c <= 'Z');
            bLower = bLower || (c >= 'a' && c <= 'z');
            bOther = !alnum(c) && c != '+' && c != '/' && c != '=';
        }
        if (!bOther && (bAfterData || (bDigit && bUpper && bLower))) {
            out.Leave(0, line.size());
            m_bDataLine = text.size() >= kDataLine;
        }
    }
}

// A row of a table of codes: its codes are ASCII by their making, and its
// character is what its code says.
void MailLayout::MarkCodeTableRow(std::string_view text, LineLayout& out) const {
    if (const auto cell = ReadCodeTableRow(text)) {
        // "FE" is not "фе".
        out.Leave(cell->codes, cell->at);
        const unsigned char b = static_cast<unsigned char>(text[cell->at]);
        if (cell->code == b) {
            out.Leave(cell->at, cell->at + 1);
        } else if (cell->StrippedTo(b) || (cell->code >= 0x80 && b != '?')) {
            // Not ASCII, in whatever character set the table is of
            // (ISO 8859-5's C6 is Ц, in KOI8-R E3): in the text's own,
            // then, a byte with its high bit. A '?' may be what stood
            // in for a character the text's set lacks.
            out.setHigh.push_back(cell->at);
            // A Russian name ends in the letter itself ("буква Ц"): a
            // letter standing alone, stripped alike. (A Latin name
            // holds the base letter, ASCII, and Á stripped is its A.)
            for (std::size_t i = cell->at + 2; m_bCyrillic && i < text.size(); ++i) {
                if (text[i] == text[cell->at] && (text[i - 1] == ' ' || text[i - 1] == '\t') &&
                    (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\t')) {
                    out.setHigh.push_back(i);
                }
            }
        }
    }
}

// A uuencoded file, as mail carried them before MIME: "begin 644 name",
// lines that each give their own length in their first character, then
// "end". Its bytes are ASCII by their making, and all of them are what
// stripped characters could be. Each line is checked against the length
// it gives, so a stripped text that happens to start with "begin " loses
// nothing.
void MailLayout::MarkUuencoded(std::string_view text, bool bLineStart, LineLayout& out) {
    if (!bLineStart) {
        m_bUuencoded = false;
        return;
    }
    if (!m_bUuencoded) {
        // "begin", the file's mode in octal, its name.
        if (!text.starts_with("begin ")) return;
        std::size_t i = 6;
        while (i < text.size() && text[i] >= '0' && text[i] <= '7') ++i;
        if (i < 9 || i > 10 || i + 1 >= text.size() || text[i] != ' ') return;
        m_bUuencoded = true;
        out.Leave(0, text.size());
        return;
    }
    std::string_view line = text;
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line == "end") {
        m_bUuencoded = false;
        out.Leave(0, text.size());
        return;
    }
    const auto uu = [](char c) { return c >= ' ' && c <= '`'; };
    if (text.empty() || !std::all_of(text.begin(), text.end(), uu)) {
        m_bUuencoded = false;
        return;
    }
    // Bytes on the line, four characters for every three; some writers
    // pad the last group or add a check character, and a mail path may
    // have dropped a trailing space or two (a space is a zero).
    const std::size_t bytes = static_cast<std::size_t>((text[0] - ' ') & 0x3F);
    const std::size_t chars = (bytes * 4 + 2) / 3;
    const std::size_t least = 1 + (chars > 2 ? chars - 2 : 0);
    const std::size_t most = 1 + (bytes + 2) / 3 * 4 + 1;
    if (text.size() < least || text.size() > most) {
        m_bUuencoded = false;
        return;
    }
    out.Leave(0, text.size());
}

void MailLayout::MarkMachineFields(std::string_view text, bool bLineStart, bool bDelimiter,
                                   LineLayout& out) {
    if (!bLineStart) {
        if (m_header == HeaderBlock::kInside && m_bMachineField) out.Leave(0, text.size());
        return;
    }
    const bool bMboxFrom = text.starts_with("From ");
    if (bDelimiter || bMboxFrom) {
        if (bMboxFrom) out.Leave(0, text.size());
        m_header = HeaderBlock::kMayStart;
        return;
    }
    if (m_header == HeaderBlock::kNone) return;
    if (m_header == HeaderBlock::kInside && !text.empty() && (text[0] == ' ' || text[0] == '\t')) {
        if (m_bMachineField) out.Leave(0, text.size());
        return;
    }
    const std::string_view name = HeaderFieldName(text);
    if (name.empty()) {
        m_header = HeaderBlock::kNone;
        return;
    }
    m_header = HeaderBlock::kInside;
    m_bMachineField = IsMachineField(name);
    // A field's name is the mail format's own, whatever its value holds
    // ("X-MimeOLE" is not "X-MémeOLE").
    out.Leave(0, m_bMachineField ? text.size() : name.size() + 1);
}

// A multipart message's boundary, where its Content-Type field declares
// it (boundary="Kx0j4QaZ.8dW"), and the lines that delimit its parts
// with it ("--Kx0j4QaZ.8dW", the last with "--" after): changed by a
// single byte, it no longer parts the message. Stripped characters could
// be read into it like any ASCII ("0j" is Big5 國). Only a declared one
// counts, as a line of a stripped Big5 text may start with 限, "--".
void MailLayout::MarkBoundaries(std::string_view text, bool bDelimiter, LineLayout& out) {
    if (bDelimiter) {
        out.Leave(0, text.size());
        return;
    }
    for (BoundaryParameter b = FindBoundaryParameter(text); b.Found();
         b = FindBoundaryParameter(text, b.end)) {
        out.Leave(b.begin, b.end);
        if (b.end - b.begin > kLongestBoundary) continue;
        KnowBoundary(text.substr(b.begin, b.end - b.begin));
    }
}

}  // namespace skarvel::recover
