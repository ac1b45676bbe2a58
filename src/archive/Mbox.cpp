#include "archive/Mbox.h"

#include <cstring>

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
    // "\nFrom " is rare in a message and memmem finds it at memory speed;
    // the empty line before it is checked only at those few places.
    static constexpr std::string_view kNeedle = "\nFrom ";
    std::size_t at = from == 0 ? 0 : from - 1;
    while (at < data.size()) {
        const void* hit =
            ::memmem(data.data() + at, data.size() - at, kNeedle.data(), kNeedle.size());
        if (hit == nullptr) return std::string_view::npos;
        const std::size_t line = static_cast<const char*>(hit) - data.data() + 1;
        if (line >= from && AfterEmptyLine(data, line)) return line;
        at = line;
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
