#pragma once
// Small things every part of the program does to a text's bytes: walking its
// lines, and ASCII's own case, as names in mail, encodings and command lines
// have it (a locale's rules, a Turkish dotless i, never apply to them).

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace skarvel {

// The C library's tests follow the user's locale, where a byte above 0x7F
// may be a letter or a space (ISO 8859-1's é, KOI8-R's Cyrillic): the editor,
// run in the user's locale, would then judge a text otherwise than the
// command line. These are ASCII's alone.
inline bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
inline bool IsAsciiPunct(char c) { return c > ' ' && c < 0x7F && !IsAsciiAlnum(c); }
// A hex digit as quoted-printable writes its escapes: in capitals.
inline bool IsUpperHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'A' && c <= 'F'); }

inline char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view s) {
    std::string l(s);
    for (char& c : l) c = AsciiLower(c);
    return l;
}

// Whether two names are the same in any case of their ASCII letters.
inline bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// The lines of a text, each with its '\n' if it has one (the last may have
// none): for (std::string_view line : Lines(text)). A line's offset in the
// text is line.data() - text.data().
class Lines {
public:
    explicit Lines(std::string_view text) : m_text(text) {}

    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string_view*;
        using reference = std::string_view;

        iterator() = default;
        iterator(std::string_view text, std::size_t at) : m_text(text), m_at(at) { FindEnd(); }
        std::string_view operator*() const { return m_text.substr(m_at, m_end - m_at); }
        iterator& operator++() {
            m_at = m_end;
            FindEnd();
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const iterator& o) const { return m_at == o.m_at; }

    private:
        void FindEnd() {
            const std::size_t nl = m_text.find('\n', m_at);
            m_end = nl == std::string_view::npos ? m_text.size() : nl + 1;
        }
        std::string_view m_text;
        std::size_t m_at = 0;
        std::size_t m_end = 0;
    };

    iterator begin() const { return {m_text, 0}; }
    iterator end() const { return {m_text, m_text.size()}; }

private:
    std::string_view m_text;
};

// Whether a line holds nothing but blanks and its line end.
inline bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A line without its line end ("\n", "\r\n" or a lone "\r").
inline std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace skarvel
