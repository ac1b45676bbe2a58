#pragma once
// The marks of a message's own format that whatever reads or rewrites a
// message must find, and must leave as they are: a header field's name, and
// a multipart message's boundary, declared by the boundary parameter of its
// Content-Type field, quoted or not, and repeated on the lines that part its
// body ("--b", the last one "--b--").

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"

namespace skarvel {

// The name of the header field that `line` starts ("Received" of
// "Received: from ..."), empty if it starts none: letters, digits and
// hyphens from a letter on, a colon, then white space or the line's end.
inline std::string_view HeaderFieldName(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (IsAsciiAlnum(line[i]) || line[i] == '-')) ++i;
    if (i == 0 || i == line.size() || line[i] != ':' || !IsAsciiAlpha(line[0])) return {};
    const std::size_t after = i + 1;
    if (after < line.size() &&
        std::string_view(" \t\r\n").find(line[after]) == std::string_view::npos)
        return {};
    return line.substr(0, i);
}

// Where the value of the first boundary parameter at or after `from` lies in
// `text` ("boundary=" in any case): [begin, end), empty if there is none. A
// quoted value runs to its closing quote, or to the line's end when the
// quote is never closed; a bare one to a space, a tab, ';' or a line end.
struct BoundaryParameter {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool Found() const { return end > begin; }
};
inline BoundaryParameter FindBoundaryParameter(std::string_view text, std::size_t from = 0) {
    constexpr std::string_view kName = "boundary";
    // From each '=', which text seldom has, back to the name: every byte of
    // a text being recovered passes here.
    for (std::size_t eq = text.find('=', from + kName.size()); eq != std::string_view::npos;
         eq = text.find('=', eq + 1)) {
        bool bName = true;
        for (std::size_t i = 0; i < kName.size() && bName; ++i) {
            bName = AsciiLower(text[eq - kName.size() + i]) == kName[i];
        }
        if (!bName || eq + 1 >= text.size()) continue;
        std::size_t begin = eq + 1;
        std::size_t end = begin;
        if (text[begin] == '"') {
            ++begin;
            end = text.find_first_of("\"\r\n", begin);
        } else {
            end = text.find_first_of(" \t;\r\n", begin);
        }
        if (end == std::string_view::npos) end = text.size();
        if (end > begin) return {begin, end};
    }
    return {};
}

// Whether `line` parts a multipart body by one of `boundaries`: "--" and the
// boundary, "--" after it on the last one, and nothing else but trailing
// white space and the line end.
inline bool IsPartDelimiter(std::string_view line, std::span<const std::string> boundaries) {
    if (line.size() < 3 || line[0] != '-' || line[1] != '-') return false;
    std::string_view rest = line.substr(2);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r' ||
                             rest.back() == '\n')) {
        rest.remove_suffix(1);
    }
    for (const std::string& b : boundaries) {
        if (b.empty() || !rest.starts_with(b)) continue;
        const std::string_view after = rest.substr(b.size());
        if (after.empty() || after == "--") return true;
    }
    return false;
}

// The longest boundary MIME allows: a longer value parts nothing.
inline constexpr std::size_t kLongestBoundary = 70;

// Every boundary that `text` declares, in order, each once.
inline std::vector<std::string> DeclaredBoundaries(std::string_view text) {
    std::vector<std::string> out;
    for (const std::string_view line : Lines(text)) {
        for (BoundaryParameter b = FindBoundaryParameter(line); b.Found();
             b = FindBoundaryParameter(line, b.end)) {
            const std::string_view value = line.substr(b.begin, b.end - b.begin);
            if (value.size() > kLongestBoundary) continue;
            bool bSeen = false;
            for (const std::string& o : out) bSeen = bSeen || o == value;
            if (!bSeen) out.emplace_back(value);
        }
    }
    return out;
}

}  // namespace skarvel
