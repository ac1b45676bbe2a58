#pragma once
// What each kind of damage leaves in a text's bytes, looked for without the
// text model: which undo steps are worth trying on a text, and evidence the
// model cannot weigh (a word a recovery made known, a stripped table row).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace skarvel::diagnose {

// At most this many letters of Western European text per mark its lost
// accents left (à, ü, ¿, ¡ are far more common).
inline constexpr std::size_t kLettersPerLatinSign = 400;

// An "=XX" escape as encoders write it (upper-case hex digits), or a soft
// line break. Decoding takes either case; only these tell the encoding.
bool HasQpEscape(std::string_view s);

// How many "=XX" escapes of bytes with the high bit the text holds.
std::size_t QpHighEscapes(std::string_view s);

// A shift into JIS X 0208 that lost its ESC. Between an intact shift into
// JIS X 0208 and the shift out, "$B" is a character (ぃ), not a remain.
bool HasJisRemains(std::string_view s);

// Every shift into JIS X 0208 that lost its ESC shifted back out on its
// line, as ISO-2022-JP has it: JIS that lost its ESC bytes, not text that
// lost its high bits (where "$B" is a kana and "(B" a box-drawing piece).
bool LooksJisLost(std::string_view s);

// Control bytes that text has no use for: a stripped character's byte in
// 0x80-0x9F (Shift_JIS leads, EUC-JP's 0x8E) is one once stripped.
bool HasStrayControls(std::string_view s);

// Russian in KOI8-R that lost its high bits: its small letters come out as
// ASCII capitals, so that a paragraph reads as capitals that the text model
// finds only a little odd, and its capitals as small letters ("pROCESS" for
// Процесс); ш щ э ч ъ ю become [ ] \ ^ _ @ inside words ("O[IBOK" for
// ошибок). Whether the capitals read better as Russian is the text model's
// to judge: capitals in English do not.
bool LooksStrippedCyrillic(std::string_view s);

// Western European text in Windows-1252 or ISO-8859-1 that lost its high
// bits keeps its small letters, and its accents turn into letters (é is i,
// è h, ó s) but also into marks where no text puts them: à is ` ("mise `
// jour", "voil`"), ü | ("f|r"), ¿ and ¡ ? and ! before a word ("?Qui").
struct LatinSigns {
    std::size_t signs = 0;
    std::size_t letters = 0;
    // Accented letters are common: a sign in a few hundred letters at least,
    // where a pipe or a backtick in English or code is rare.
    bool Looks() const {
        return letters >= 40 && signs >= 2 && signs * kLettersPerLatinSign >= letters;
    }
};

LatinSigns CountLatinSigns(std::string_view s);

bool LooksStrippedLatin(std::string_view s);

// The accents a Western European text lost are letters in a few words, which
// a text model of characters barely weighs: "problhme" and "problème" read
// alike to it. The recovery's words tell instead: how many words that
// training never showed came back as words it did (or, a long word, as one
// that ends as its words do, or a compound whose changed part is such a
// word), of how many words the recovery changed.
struct MadeKnown {
    std::size_t known = 0;
    std::size_t changed = 0;
    // The words made known, as the model hashes them: a word repeated
    // (an English "presents", read as "presentó") is one piece of evidence.
    std::vector<std::uint32_t> knownWords;
    // Evidence of its own: two in three of the changed words made known.
    std::size_t Convincing() const { return known * 3 >= changed * 2 ? known : 0; }
};

MadeKnown WordsMadeKnown(std::string_view before, std::string_view after);

// Whether the bytes a recovery of a double-byte encoding changed are all
// but only letters and digits, as in an identifier or a password: the
// stripped bytes of Chinese, Japanese or Korean characters are a third
// punctuation (their trail bytes cover all of printable ASCII), a stretch of
// a few characters none at all only now and then.
bool ChangedLikeAToken(std::string_view before, std::string_view after);

// Rows of a table of a character set whose code is of a byte beyond ASCII
// and whose character is that byte without its high bit ("365 245 F5 u"):
// no text writes such a row, and stripping makes one of every row of the
// table's upper half. Each tells that its line was stripped, where its
// recovered character, alone between tabs, reads worse to the text model.
std::size_t StrippedCodeRows(std::string_view s);

// Whether all a recovery of accents changed is guillemets, paired on their
// lines ("(;numbered+)" as "(»numbered«)"): a pair is as telling as a word
// made known, as no stripped text pairs ';' and '+' so by chance.
bool OnlyPairedGuillemets(std::string_view before, std::string_view after);

// Words that training never showed, of which one letter with its high bit
// set makes one it did: "difaut" défaut, "enthdlt" enthält, "parametro"
// parámetro. Stripped Western European text is full of them where it shows
// none of the marks (ä is d, é i), English and code have few. Counted over
// the first words only, which tell as well as all: a clean text of any size
// is looked at quickly.
struct AccentWords {
    std::size_t words = 0;  // of four letters or more, a stripped Ü ü ß à among them
    std::size_t oneAway = 0;
    // One word in 25: stripped mails in French, German and Spanish show one
    // in 6 to 19, the clean English mails and documents one in 50 at most.
    // Two of them are enough for a short message to be tried: what the
    // recovery makes of it has to convince on its own.
    bool Looks() const { return oneAway >= 2 && oneAway * 25 >= words; }
};

AccentWords CountAccentWords(std::string_view text);

// How many bytes have their high bit.
std::size_t HighBytes(std::string_view s);

// A line of encoded data: base64, digests, identifiers. It reads oddly
// whatever it is, while text that lost its high bits or went through ROT13
// keeps the punctuation of its characters' bytes: a third of the printable
// ASCII is not letters or digits, and text in Chinese or Japanese uses all
// of it.
bool IsDataLine(std::string_view line);

// The signs of lost accents in a whole text, its data lines left out: the
// letters of a mail's base64 attachment would dilute those of its text.
LatinSigns CountLatinSignsOfText(std::string_view text);

// A line of one symbol repeated: the rule under a heading ("^^^^^^"), a
// separator. Layout, not text; read as a stripped script it becomes a
// row of letters.
bool IsRuleLine(std::string_view line);

// The lines of a text that are prose: not blank, no data line, no rule, and
// not in a block of header fields, nor an archive's "From " line. Such a
// block starts where a paragraph, a MIME part or a message of an archive
// does and runs to the blank line that ends it, whatever its lines look
// like (some mail programs fold long fields without the leading space); its
// tokens, addresses and identifiers are no text's words. Calls f with each
// in turn, until it returns false.
void ForEachProseLine(std::string_view s, const std::function<bool(std::string_view)>& f);

// Whether two characters of the single-byte tables' upper halves (Latin,
// Greek, Cyrillic, punctuation, box drawing: all below U+2600) stand next to
// each other, as every misread UTF-8 sequence makes them; text in CJK
// scripts, which has none, is not read through those tables at all. Two
// box-drawing characters together are line art: a misread of a letter puts
// a box-drawing lead beside a letter or a symbol nearly always.
bool HasMisreadPair(std::string_view s);

// Characters that misreading as a double-byte table leaves: half-width
// katakana, and replacement characters where bytes formed nothing.
bool HasDoubleByteDebris(std::string_view s);

// Whether the text reads as a quoted-printable encoder writes: every "=" an
// escape or a soft line break; escapes only of bytes an encoder has to
// escape (high bytes, controls, "=", blanks, and the punctuation some
// gateways mangle), never of letters or digits; soft breaks only where a
// line grew long; and at least one escape of a byte no text shows as it is
// (soft breaks alone prove nothing: prose and code end lines with "=" too).
bool LooksQpEncoded(std::string_view s);

// The stretches of s that are ASCII by their making, which no path strips
// and which read the same either way: web addresses ("https://..." up to a
// space or '>') and file paths ("/proc/sys/...", a word that starts with '/'
// and holds another, up to a space, ')' or '>').
std::vector<std::pair<std::size_t, std::size_t>> AsciiByMaking(std::string_view s);

// The bytes of s outside what is ASCII by its making: a line of a few
// characters and an address is as short as its characters.
std::size_t BytesBesideAddresses(std::string_view s);

// Text that lost its high bits gets most of them back: a recovery that
// touches only a few bytes of a text found a few odd words, not damage.
// Addresses and paths, which no mail path strips, count for neither.
bool ChangesMuch(std::string_view before, std::string_view after);

bool HasRotatedEsc(std::string_view s);

// C1 controls (U+0080..U+009F) in UTF-8: no text has them, misread text
// often does.
bool HasC1(std::string_view s);

}  // namespace skarvel::diagnose
