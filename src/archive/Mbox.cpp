#include "archive/Mbox.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skarvel::archive {

namespace {

constexpr std::string_view kFrom = "From ";

bool EndsWithLineEnd(std::string_view s) { return !s.empty() && s.back() == '\n'; }

// Whether the line ending just before `at` is empty: "\n\n" or "\n\r\n".
bool AfterEmptyLine(std::string_view data, std::size_t at) {
    if (at < 2 || data[at - 1] != '\n') return false;
    if (data[at - 2] == '\n') return true;
    return at >= 3 && data[at - 2] == '\r' && data[at - 3] == '\n';
}

}  // namespace

bool OpensMessage(std::string_view data, std::size_t at) {
    if (data.size() - at < kFrom.size() || data.compare(at, kFrom.size(), kFrom) != 0) {
        return false;
    }
    return at == 0 || AfterEmptyLine(data, at);
}

std::size_t FindMessageStart(std::string_view data, std::size_t from) {
    // Looks for "\nF" 16 places at a time; only those few places are
    // checked further. A call per line (memchr) would cost more than the scan.
    const char* const first = data.data();
    const std::size_t n = data.size();
    std::size_t i = from == 0 ? 0 : from - 1;  // where the line end before a start may be
#if defined(__SSE2__)
    const __m128i lineEnd = _mm_set1_epi8('\n');
    const __m128i capitalF = _mm_set1_epi8('F');
    for (; i + 17 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + i + 1));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, lineEnd), _mm_cmpeq_epi8(b, capitalF))));
        while (mask != 0) {
            const std::size_t line = i + static_cast<std::size_t>(__builtin_ctz(mask)) + 1;
            if (line >= from && OpensMessage(data, line)) return line;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + 1 < n; ++i) {
        if (first[i] == '\n' && first[i + 1] == 'F' && i + 1 >= from && OpensMessage(data, i + 1)) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

MboxRecord SplitRecord(std::string_view record) {
    MboxRecord r;
    const std::size_t eol = record.find('\n');
    const std::size_t fromEnd = eol == std::string_view::npos ? record.size() : eol + 1;
    r.fromLine = record.substr(0, fromEnd);
    std::string_view rest = record.substr(fromEnd);
    // The empty line at the end; the line before it may be the "From " line.
    std::size_t sep = 0;
    const std::size_t n = record.size();
    if (!rest.empty() && AfterEmptyLine(record, n)) {
        sep = record[n - 2] == '\r' ? 2 : 1;
        if (sep > rest.size()) sep = 0;
    }
    r.message = rest.substr(0, rest.size() - sep);
    r.separator = rest.substr(rest.size() - sep);
    return r;
}

std::size_t QuoteNewFromLines(std::string& message) {
    std::size_t quoted = 0;
    // The "From " line in front ends with a line end, so an empty first line
    // of the message is an empty line before what follows it too.
    for (std::string_view lead : {"\nFrom ", "\r\nFrom "}) {
        if (message.compare(0, lead.size(), lead) == 0) {
            message.insert(lead.size() - 5, 1, '>');
            ++quoted;
        }
    }
    std::size_t at = FindMessageStart(message, 1);
    while (at != std::string::npos) {
        message.insert(at, 1, '>');
        ++quoted;
        at = FindMessageStart(message, at + 2);
    }
    return quoted;
}

bool WouldJoinNext(std::string_view original, std::string_view result) {
    return EndsWithLineEnd(original) && !EndsWithLineEnd(result);
}

}  // namespace skarvel::archive
