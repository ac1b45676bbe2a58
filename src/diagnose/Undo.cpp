#include "diagnose/Undo.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/Utf8.h"

namespace skarvel::diagnose {

namespace {

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr MisreadTable kTables[] = {
    {"windows-1252", "windows-1252"},
    {"iso-8859-1", "ISO-8859-1"},
    {"iso-8859-2", "ISO-8859-2"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1257", "windows-1257"},
    {"macroman", "macintosh"},
    {"cp437", "ibm-437"},
    {"cp850", "ibm-850"},
    {"shift_jis", "windows-31j"},
    {"gbk", "GBK"},
};

struct CloseConverter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, CloseConverter>;

// One strict converter per name and thread, opened on first use.
UConverter* Strict(const char* icuName) {
    thread_local std::map<std::string, Converter> open;
    auto it = open.find(icuName);
    if (it == open.end()) {
        UErrorCode err = U_ZERO_ERROR;
        Converter c(ucnv_open(icuName, &err));
        if (U_FAILURE(err)) c.reset();
        if (c) {
            ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
            ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                                  &err);
        }
        it = open.emplace(icuName, std::move(c)).first;
    }
    if (it->second) ucnv_reset(it->second.get());
    return it->second.get();
}

bool DecodeUtf8(std::string_view s, std::u32string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    out.resize(n);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++k) {
        if (p[i] < 0x80) {
            out[k] = p[i++];
            continue;
        }
        char32_t c = 0;
        const int len = DecodeUtf8Sequence(p + i, n - i, c);
        if (len == 0) {
            out.clear();
            return false;
        }
        out[k] = c;
        i += static_cast<std::size_t>(len);
    }
    out.resize(k);
    return true;
}

void AppendUtf32(const std::u16string& u, std::u32string& out) {
    const std::size_t start = out.size();
    out.resize(start + u.size());
    std::size_t k = start;
    for (std::size_t i = 0; i < u.size(); ++i, ++k) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 &&
            u[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        out[k] = c;
    }
    out.resize(k);
}

// Encodes UTF-16 with a strict converter; false on any unmappable character.
bool EncodeStrict(const char* icuName, const char16_t* u, std::size_t n, ByteString& out) {
    if (n == 0) return true;
    UConverter* c = Strict(icuName);
    if (!c) return false;
    UErrorCode err = U_ZERO_ERROR;
    const std::size_t start = out.size();
    out.resize(start + n * 4 + 16);
    const int32_t k = ucnv_fromUChars(c, out.data() + start, static_cast<int32_t>(n * 4 + 16), u,
                                      static_cast<int32_t>(n), &err);
    if (U_FAILURE(err)) return false;
    out.resize(start + static_cast<std::size_t>(k));
    return true;
}

bool IsUnassigned1252(char32_t c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

void AppendUtf8(char32_t c, ByteString& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A single-byte table as ICU reads it: each high byte's character, and the
// bytes it leaves unassigned.
struct ByteTable {
    std::vector<std::int16_t> byteOf = std::vector<std::int16_t>(0x10000, -1);  // by BMP code point
    std::vector<unsigned char> unassigned;
};

const ByteTable& TableOf(const MisreadTable& t) {
    thread_local std::map<const MisreadTable*, ByteTable> cache;
    auto it = cache.find(&t);
    if (it != cache.end()) return it->second;
    ByteTable bt;
    const bool b1252 = std::strcmp(t.name, "windows-1252") == 0;
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        std::u32string c;
        if (b1252 && IsUnassigned1252(static_cast<char32_t>(b))) {
            bt.byteOf[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(b);
            bt.unassigned.push_back(static_cast<unsigned char>(b));
        } else if (DecodeStrict(std::string_view(&byte, 1), t.icuName, c) && c.size() == 1) {
            if (c[0] < 0x10000) bt.byteOf[c[0]] = static_cast<std::int16_t>(b);
            // A byte the table leaves to a C1 control is one a stricter
            // decoder drops: it can be the byte a U+FFFD stands for.
            if (c[0] >= 0x80 && c[0] <= 0x9F)
                bt.unassigned.push_back(static_cast<unsigned char>(b));
        } else {
            bt.unassigned.push_back(static_cast<unsigned char>(b));
        }
    }
    return cache.emplace(&t, std::move(bt)).first->second;
}

// How much likelier than not a plain space after a misread character stood
// for a no-break space and a space (the commoner case), in nats.
constexpr double kSpaceBias = 3.0;

int Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the misread sequence chars[at, at + n), whose bytes are `seq`,
// is one that no text shows (see RunStats). `bLost`: its second byte was
// lost; `bWindows`: the table is Windows-1252 or Latin-1, as the signs in
// the bytes are read.
bool IsTelling(const std::u32string& chars, std::size_t at, std::size_t n, const ByteString& seq,
               bool bLost, bool bWindows) {
    if (seq.size() < 2) return false;
    const unsigned char lead = static_cast<unsigned char>(seq[0]);
    // Dashes, quotation marks, bullets (U+2000..U+206F): each table shows
    // their bytes as a pair that no script writes ("â€", "вЂ", "‚Ä").
    if (seq.size() == 3 && lead == 0xE2 && static_cast<unsigned char>(seq[1]) == 0x80 && !bLost)
        return true;
    if (!bWindows) return false;
    const bool bCapital = lead >= 0xC2 && lead <= 0xDE && lead != 0xD7;
    if (!bCapital && lead != 0xE2) return false;
    // "â" before a symbol is not text anywhere; a capital before one is at
    // a word's end.
    if (lead != 0xE2) {
        if (at == 0 || at + n >= chars.size()) return false;
        const char32_t before = chars[at - 1];
        const char32_t after = chars[at + n];
        if (!(IsAsciiLetter(before) || (before >= 0xC0 && before <= 0x24F)) ||
            !(after >= 'a' && after <= 'z'))
            return false;
    }
    if (bLost) return true;
    // The byte after the lead, as Windows-1252 shows it, is a symbol or a
    // no-break space: not a letter (Š, œ, ª, µ, ...), and not a soft
    // hyphen, quotation mark, dash or ellipsis, which text puts after a word.
    const unsigned char b = static_cast<unsigned char>(seq[1]);
    constexpr std::string_view kSymbols = "\x80\x83\x86\x87\x88\x89\x8B\x95\x98\x99\x9B";
    if (b < 0xA0) return kSymbols.find(static_cast<char>(b)) != std::string_view::npos;
    return b != 0xAA && b != 0xAD && b != 0xB5 && b != 0xBA;
}

// Whether the sequence is one that text writes itself (see RunStats).
bool IsTextsOwn(const ByteString& seq) {
    const auto* p = reinterpret_cast<const unsigned char*>(seq.data());
    auto accent = [](unsigned char b) {
        return b == 0xB4 || b == 0xA8 || b == 0xB8 || b == 0xAF || b == 0x88 || b == 0x98;
    };
    return seq.size() == 3 && p[0] >= 0xE0 && p[0] <= 0xEF && accent(p[1]) && accent(p[2]);
}

}  // namespace

bool IsSingleByte(const MisreadTable& t) {
    return std::strcmp(t.name, "shift_jis") != 0 && std::strcmp(t.name, "gbk") != 0;
}

std::optional<ByteString> UnmisreadUtf8Runs(std::string_view text, const MisreadTable& table,
                                            double (*prefer)(char32_t prev, char32_t c),
                                            RunStats* stats) {
    std::u32string chars;
    if (!IsSingleByte(table) || !DecodeUtf8(text, chars)) return std::nullopt;
    const bool bWindows =
        std::strcmp(table.name, "windows-1252") == 0 || std::strcmp(table.name, "iso-8859-1") == 0;
    const ByteTable& bt = TableOf(table);
    auto byteOf = [&bt](char32_t c, int& b) {
        if (c < 0x80 || c >= 0x10000 || bt.byteOf[c] < 0) return false;
        b = bt.byteOf[c];
        return true;
    };
    // The bytes the misread sequence at i stands for. `lost` receives the
    // index of a U+FFFD continuation, `space` that of a last continuation
    // that is a plain space where a no-break space stood; -1 when none.
    std::u32string decoded;
    int nbsp = -1;
    byteOf(0xA0, nbsp);
    auto sequenceAt = [&](std::size_t i, ByteString& seq, int& lost, int& space) {
        int lead = 0;
        const int len = byteOf(chars[i], lead) ? Utf8Length(static_cast<unsigned char>(lead)) : 0;
        if (len == 0 || i + len > chars.size()) return 0;
        seq.assign(1, static_cast<char>(lead));
        lost = -1;
        space = -1;
        for (int k = 1; k < len; ++k) {
            int b = 0;
            const char32_t c = chars[i + k];
            if (byteOf(c, b) && b >= 0x80 && b <= 0xBF) {
                seq.push_back(static_cast<char>(b));
            } else if ((c == 0xFFFD || (c == '?' && k == len - 1 && k >= 2)) && lost < 0 &&
                       !bt.unassigned.empty()) {
                // A decoder that could not show a byte wrote U+FFFD, or a
                // lossy one "?". A "?" counts only as the last byte of a
                // sequence already under way: after a lone lead byte it is
                // as likely a question after a capital letter.
                lost = k;
                seq.push_back('\x80');
            } else if (c == ' ' && k == len - 1 && nbsp >= 0x80 && nbsp <= 0xBF) {
                space = k;
                seq.push_back(static_cast<char>(nbsp));
            } else {
                return 0;
            }
        }
        return len;
    };
    auto validWith = [&](ByteString& seq, int at) {
        if (at < 0) return DecodeUtf8(seq, decoded) && decoded.size() == 1;
        for (unsigned char u : bt.unassigned) {
            if (u < 0x80 || u > 0xBF) continue;
            seq[static_cast<std::size_t>(at)] = static_cast<char>(u);
            if (DecodeUtf8(seq, decoded) && decoded.size() == 1) return true;
        }
        return false;
    };
    ByteString out;
    out.reserve(text.size());
    std::size_t undone = 0;
    std::size_t left = 0;
    ByteString seq;
    for (std::size_t i = 0; i < chars.size();) {
        int lost = -1;
        int space = -1;
        const int len = sequenceAt(i, seq, lost, space);
        if (len == 3 && lost < 0 && space < 0 && static_cast<unsigned char>(seq[0]) == 0xED &&
            static_cast<unsigned char>(seq[1]) >= 0xA0 &&
            static_cast<unsigned char>(seq[1]) <= 0xAF) {
            // A high surrogate written as its own sequence (CESU-8, as some
            // systems write characters beyond the BMP): with the low one
            // after it, it is one character.
            ByteString low;
            int lostLow = -1;
            int spaceLow = -1;
            if (i + 3 < chars.size() && sequenceAt(i + 3, low, lostLow, spaceLow) == 3 &&
                lostLow < 0 && spaceLow < 0 && static_cast<unsigned char>(low[0]) == 0xED &&
                static_cast<unsigned char>(low[1]) >= 0xB0) {
                const char32_t hi = (static_cast<unsigned char>(seq[1]) & 0x0F) << 6 |
                                    (static_cast<unsigned char>(seq[2]) & 0x3F);
                const char32_t lo = (static_cast<unsigned char>(low[1]) & 0x0F) << 6 |
                                    (static_cast<unsigned char>(low[2]) & 0x3F);
                AppendUtf8(0x10000 + (hi << 10) + lo, out);
                undone += 6;
                i += 6;
                continue;
            }
        }
        if (len > 0 && validWith(seq, lost)) {
            std::size_t used = static_cast<std::size_t>(len);
            char32_t c = decoded[0];
            const ByteString misread = stats ? seq : ByteString();
            if (lost >= 0) {
                // Which byte was lost cannot be told: the character stays lost.
                seq = "\xEF\xBF\xBD";
                c = 0xFFFD;
            } else if (space >= 0 && prefer) {
                // The space may have stood for the no-break space alone, or
                // for it and a space after it that a later step merged.
                const char32_t next = i + used < chars.size() ? chars[i + used] : U'\n';
                const double consumed = prefer(c, next);
                const double kept = prefer(c, ' ') + prefer(' ', next);
                // A word that goes on in misread characters goes on after it;
                // with a space after it already, the no-break space stood alone.
                if (next < 0x80 && next != ' ' && kept < consumed + kSpaceBias) --used;
            }
            if (stats) {
                ++stats->sequences;
                stats->telling += IsTelling(chars, i, used, misread, lost == 1, bWindows);
                stats->textsOwn += IsTextsOwn(misread);
            }
            out += seq;
            undone += used;
            i += used;
            continue;
        }
        left += chars[i] >= 0x80;
        AppendUtf8(chars[i], out);
        ++i;
    }
    // Misreading turns every non-ASCII character into a sequence; a text of
    // which most such characters form none was not misread as a whole.
    if (stats) {
        stats->undone = undone;
        stats->left = left;
    }
    const bool bChanged = undone > 0 && left <= undone;
    if (!bChanged) return std::nullopt;
    return out;
}

std::optional<ByteString> C1AsWindows1252(std::string_view text) {
    std::u32string chars;
    if (!DecodeUtf8(text, chars)) return std::nullopt;
    ByteString out;
    out.reserve(text.size());
    bool bChanged = false;
    std::u32string c;
    for (char32_t ch : chars) {
        if (ch >= 0x80 && ch <= 0x9F) {
            const char byte = static_cast<char>(ch);
            if (DecodeStrict(std::string_view(&byte, 1), "windows-1252", c) && c.size() == 1) {
                AppendUtf8(c[0], out);
                bChanged = true;
                continue;
            }
        }
        AppendUtf8(ch, out);
    }
    if (!bChanged) return std::nullopt;
    return out;
}

ByteString QpDecode(std::string_view text) {
    ByteString out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const void* eq = std::memchr(text.data() + i, '=', n - i);
        const std::size_t next =
            eq ? static_cast<std::size_t>(static_cast<const char*>(eq) - text.data()) : n;
        out.append(text, i, next - i);
        i = next;
        if (i == n) break;
        if (i + 2 < n) {
            const int hi = HexValue(static_cast<unsigned char>(text[i + 1]));
            const int lo = HexValue(static_cast<unsigned char>(text[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 3;
                continue;
            }
        }
        std::size_t j = i + 1;
        while (j < n && (text[j] == ' ' || text[j] == '\t')) ++j;
        if (j < n && text[j] == '\n') {
            i = j + 1;
            continue;
        }
        if (j + 1 < n && text[j] == '\r' && text[j + 1] == '\n') {
            i = j + 2;
            continue;
        }
        out.push_back('=');
        ++i;
    }
    return out;
}

const MisreadTable* MisreadTables(std::size_t& count) {
    count = std::size(kTables);
    return kTables;
}

const MisreadTable* FindMisreadTable(std::string_view name) {
    for (const MisreadTable& t : kTables) {
        if (name == t.name || name == t.icuName) return &t;
    }
    if (name == "latin1" || name == "latin-1") return &kTables[1];
    if (name == "cp1252") return &kTables[0];
    if (name == "cp932" || name == "sjis") return &kTables[9];
    return nullptr;
}

std::optional<ByteString> Unmisread(std::string_view text, const MisreadTable& table) {
    std::u32string chars;
    if (!DecodeUtf8(text, chars)) return std::nullopt;
    const bool b1252 = std::strcmp(table.name, "windows-1252") == 0;
    ByteString out;
    out.reserve(text.size());
    std::u16string run;
    auto flush = [&]() {
        const bool ok = EncodeStrict(table.icuName, run.data(), run.size(), out);
        run.clear();
        return ok;
    };
    for (char32_t c : chars) {
        if (c < 0x80) {
            if (!run.empty() && !flush()) return std::nullopt;
            out.push_back(static_cast<char>(c));
        } else if (b1252 && IsUnassigned1252(c)) {
            if (!flush()) return std::nullopt;
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x10000) {
            return std::nullopt;  // no misread table yields characters beyond the BMP
        } else {
            run.push_back(static_cast<char16_t>(c));
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

bool DecodeStrict(std::string_view bytes, const char* icuName, std::u32string& out) {
    if (std::strcmp(icuName, "UTF-8") == 0 || std::strcmp(icuName, "US-ASCII") == 0) {
        if (!DecodeUtf8(bytes, out)) return false;
        if (icuName[0] == 'U' && icuName[1] == 'S') {
            for (char32_t c : out) {
                if (c >= 0x80) return false;
            }
        }
        return true;
    }
    UConverter* c = Strict(icuName);
    if (!c) return false;
    std::u16string u(bytes.size() * 2 + 16, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    const int32_t k = ucnv_toUChars(c, u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err)) return false;
    u.resize(static_cast<std::size_t>(k));
    out.clear();
    AppendUtf32(u, out);
    return true;
}

}  // namespace skarvel::diagnose
