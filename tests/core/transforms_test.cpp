// The one-shot repairs as pure functions of the working string.

#include "repair/Transforms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "byte_text.h"

namespace skarvel {
namespace {

using test::Bytes;
using test::Hex;

// Inputs and expectations are written as spaced hex pairs and compared as hex, so a failure shows
// bytes. Clear masks off bit 7 (C1 becomes 41), set adds it (41 becomes C1), and toggle flips it
// per byte (41 E2 becomes C1 62).
TEST(HighBit, Examples) {
    EXPECT_EQ(Hex(ClearHighBit(Bytes("C1 E2"))), "41 62");
    EXPECT_EQ(Hex(SetHighBit(Bytes("41 62"))), "C1 E2");
    EXPECT_EQ(Hex(ToggleHighBit(Bytes("41 E2"))), "C1 62");
    EXPECT_EQ(Hex(ClearHighBit(Bytes("80 FF 00 7F"))), "00 7F 00 7F");
    EXPECT_EQ(Hex(SetHighBit(Bytes("00 7F 80 FF"))), "80 FF 80 FF");
    EXPECT_EQ(Hex(ToggleHighBit(Bytes("80 00 FF 7F"))), "00 80 7F FF");
    EXPECT_EQ(ClearHighBit(""), "");
}

TEST(Rot13, Examples) {
    EXPECT_EQ(Rot13("Hello, World 123"), "Uryyb, Jbeyq 123");
    EXPECT_EQ(Rot13("Zz"), "Mm");
    EXPECT_EQ(Rot13("Nn"), "Aa");
    EXPECT_EQ(Rot13("AMam"), "NZnz");
    // The bytes just outside the letter ranges ('@', '[', '`', '{') stay unchanged. So do C1 and
    // E1, whose low seven bits are 'A' and 'a': only the ASCII letters themselves rotate.
    EXPECT_EQ(Hex(Rot13(Bytes("C1 E1 40 5B 60 7B"))), "C1 E1 40 5B 60 7B");
    EXPECT_EQ(Rot13(""), "");
}

TEST(Rot13, ChangesExactlyTheAsciiLetters) {
    ByteString all;
    // Each byte value appears once at its own index, so r[b] is the result for byte b.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const ByteString r = Rot13(all);
    ASSERT_EQ(r.size(), 256u);
    int changed = 0;
    for (int b = 0; b < 256; ++b) {
        const bool bLetter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (r[b] != all[b]) ++changed;
        EXPECT_EQ(r[b] != all[b], bLetter) << b;
    }
    // 26 capitals plus 26 small letters.
    EXPECT_EQ(changed, 52);
}

// Only '0'-'9' and capital 'A'-'F' count as digits in either place; anything else gives -1. The
// non-digits are the neighbours of those ranges (':', '/', '@', 'G'), small letters, and high
// bytes whose low seven bits would be digits.
TEST(HexPairValue, DigitsAndNonDigits) {
    const struct {
        char first, second;
        int want;
    } cases[] = {
        {'0', '0', 0},  {'4', '1', 0x41}, {'E', '9', 0xE9},  {'F', 'F', 255},   {'9', 'A', 0x9A},
        {'e', '9', -1}, {'E', 'f', -1},   {'G', '1', -1},    {'1', 'G', -1},    {':', '1', -1},
        {'1', '@', -1}, {'/', '0', -1},   {'\xB0', '0', -1}, {'0', '\xC1', -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            HexPairValue(static_cast<unsigned char>(c.first), static_cast<unsigned char>(c.second)),
            c.want)
            << c.first << c.second;
    }
}

// Only '=' followed by two capital hex digits is decoded. "=3D41" gives "=41" because the decoded
// '=' is not scanned again. In "==41" the first '=' has no digits after it and stays. "=00" yields
// a NUL, so its expectation is built with an explicit length.
TEST(HexToChar, Table) {
    const struct {
        ByteString in;
        ByteString want;
    } cases[] = {
        {"=41=42", "AB"},
        {"Caf=E9", Bytes("43 61 66 E9")},
        {"=e9", "=e9"},
        {"x=4", "x=4"},
        {"x=", "x="},
        {"=", "="},
        {"ab=41", "abA"},
        {"=3D41", "=41"},
        {"==41", "=A"},
        {"=G1=1G", "=G1=1G"},
        {"soft=\r\nbreak", "soft=\r\nbreak"},
        {"plain text", "plain text"},
        {"=00", ByteString(1, '\0')},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(HexToChar(c.in)), Hex(c.want)) << c.in;
}

// The lost ESC is restored before "$B" and "$@". It is also restored before "(B" and "(J", but
// only once a double-byte designation came before. A "$B" right after one is a data pair, and a
// second "(B" is text. ESC in the last two bytes is left as it stands.
TEST(RepairJis, Table) {
    const struct {
        const char* name;
        ByteString in;
        ByteString want;
    } cases[] = {
        {"DesignationPair", Bytes("24 42 30 21 28 42"), Bytes("1B 24 42 30 21 1B 28 42")},
        {"OldDesignationAndRoman", "$@ab(J", "\x1B$@ab\x1B(J"},
        {"AsciiDesignationWithoutDoubleByte", "(Babc", "(Babc"},
        {"SecondPairIsData", "$B$B", "\x1B$B$B"},
        {"BackToSingleByte", "$Bxx(Byy$@zz(J", "\x1B$Bxx\x1B(Byy\x1B$@zz\x1B(J"},
        {"SecondAsciiDesignationIsText", "$Bx(By(B", "\x1B$Bx\x1B(By(B"},
        {"IntactUnchanged", "\x1B$B0!\x1B(B", "\x1B$B0!\x1B(B"},
        {"IntactLeavesSingleByteState", "\x1B$Bxy(B", "\x1B$Bxy(B"},
        {"IntactThenDataPairTakenAsRemains", "\x1B$Bx$B", "\x1B$Bx\x1B$B"},
        {"LoneDollarAtEnd", "ab$", "ab$"},
        {"EscAtEnd", "ab\x1B", "ab\x1B"},
        {"EscLastButOne", "ab\x1B$", "ab\x1B$"},
        {"EscSwallowsFollowingRemains", "\x1B(B$B", "\x1B(B\x1B$B"},
        {"HighBytesAndLineEnds", Bytes("A4 24 0D 0A"), Bytes("A4 24 0D 0A")},
        {"NoRemains", "Hello", "Hello"},
        {"Empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(RepairJis(c.in)), Hex(c.want)) << c.name;
}

// Random texts drawn mostly from the bytes the repairs look at, so that
// escapes and designations occur often.
ByteString RandomText(std::mt19937& rng, std::string_view alphabet, bool bAnyByte) {
    // Lengths run from 0 to 40. With bAnyByte, one byte in four, on average, is any value 0-255;
    // the rest come from the alphabet.
    std::uniform_int_distribution<int> len(0, 40);
    // The alphabet must not be empty, or size() - 1 wraps.
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> coin(0, 3);
    ByteString s(static_cast<size_t>(len(rng)), '\0');
    for (char& ch : s) {
        ch = bAnyByte && coin(rng) == 0 ? static_cast<char>(byte(rng)) : alphabet[pick(rng)];
    }
    return s;
}

// Uses erase-remove on its own copy to drop every ESC byte.
ByteString WithoutEsc(ByteString s) {
    s.erase(std::remove(s.begin(), s.end(), '\x1B'), s.end());
    return s;
}

TEST(TransformProperties, RandomTexts) {
    // A fixed seed makes a failing round reproducible.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 3000; ++round) {
        // The literal is split so that "ab" is not read as more hex digits of the \x1B escape.
        const ByteString jis = RandomText(rng,
                                          "$B@(J\x1B"
                                          "ab",
                                          true);
        const ByteString repaired = RepairJis(jis);
        // Only ESC bytes are added, and each restored sequence adds exactly one.
        EXPECT_EQ(Hex(WithoutEsc(repaired)), Hex(WithoutEsc(jis))) << Hex(jis);
        const auto escs = [](const ByteString& s) {
            return std::count(s.begin(), s.end(), '\x1B');
        };
        // Since the non-ESC bytes match, the growth must equal the ESCs added.
        EXPECT_EQ(repaired.size() - jis.size(), static_cast<size_t>(escs(repaired) - escs(jis)));

        // '=' with hex digits makes decodable escapes such as "=4E" frequent.
        const ByteString any = RandomText(rng, "Az=4E9f", true);
        EXPECT_EQ(Rot13(Rot13(any)), any);
        EXPECT_EQ(ToggleHighBit(ToggleHighBit(any)), any);
        EXPECT_EQ(ClearHighBit(any).size(), any.size());
        EXPECT_EQ(SetHighBit(any).size(), any.size());
        // Both sides end with bit 7 clear and the low bits untouched, so they must match.
        EXPECT_EQ(ClearHighBit(SetHighBit(any)), ClearHighBit(any));

        const ByteString hex = HexToChar(any);
        // Checked first so the subtraction below cannot wrap.
        ASSERT_LE(hex.size(), any.size());
        // Each decoded escape turns three bytes into one, so the text shrinks by 2 per escape.
        EXPECT_EQ((any.size() - hex.size()) % 2, 0u);
    }
}

}  // namespace
}  // namespace skarvel
