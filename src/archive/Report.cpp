/*
 * Builds the report's JSON lines, one per message: its number, where it lies (an mbox offset or a
 * Maildir file), its Message-ID, whether and how much it changed, its steps and an optional note.
 * The number is written first, so RenumberReportLine can swap it by matching the prefix without
 * parsing the rest. Output is appended to the caller's string.
 */
#include "archive/Report.h"

#include <charconv>
#include <cstdio>

#include "base/Text.h"

namespace skarvel::archive {

namespace {

// This is the exact opening of every line AppendReportLine writes, with no space.
// RenumberReportLine recognises a line only by it.
constexpr std::string_view kNumberKey = "{\"message\":";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return SameName(s.substr(0, prefix.size()), prefix);
}

void AppendNumber(std::string& out, std::uint64_t n) {
    // 24 characters hold the 20 digits of the largest 64-bit value.
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, n);
    out.append(text, r.ptr);
}

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b >= 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", b);
            out += esc;
        } else {
            out += ch;
        }
    }
    out += '"';
}

}  // namespace

// The result points into `unfolded`, so it lasts only while the caller leaves that string alone.
// Only the header is searched: it ends at the first empty line, LF or CR LF. The first Message-ID
// field wins.
std::optional<std::string_view> FindMessageId(std::string_view message, std::string& unfolded) {
    std::size_t at = 0;
    while (at < message.size()) {
        std::size_t eol = message.find('\n', at);
        if (eol == std::string_view::npos) eol = message.size();
        std::string_view line = message.substr(at, eol - at);
        if (line.empty() || line == "\r") break;  // end of the header part
        if (StartsWithNoCase(line, "message-id:")) {
            // A folded header goes on in lines that start with a blank.
            std::size_t end = eol;
            // `end` sits on a '\n'. The line after it continues the field when it starts with a
            // space or tab.
            while (end + 1 < message.size() &&
                   (message[end + 1] == ' ' || message[end + 1] == '\t')) {
                const std::size_t next = message.find('\n', end + 1);
                end = next == std::string_view::npos ? message.size() : next;
            }
            unfolded.clear();
            // The offset 11 skips "message-id:". Line ends are dropped, the folding blanks are
            // kept, and then both ends are trimmed.
            for (char c : message.substr(at + 11, end - at - 11)) {
                if (c != '\r' && c != '\n') unfolded += c;
            }
            std::string_view v = unfolded;
            while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
            while (!v.empty() && IsBlank(v.back())) v.remove_suffix(1);
            return v;
        }
        at = eol + 1;
    }
    return std::nullopt;
}

void AppendReportLine(std::string& out, const MessagePlace& place, std::string_view message,
                      const MessageResult& result, std::string_view note) {
    out += kNumberKey;
    AppendNumber(out, place.number);
    // An empty file name means an mbox message, which is placed by its byte offset instead.
    if (place.file.empty()) {
        out += ",\"offset\":";
        AppendNumber(out, place.offset);
    } else {
        out += ",\"file\":";
        AppendJsonString(out, place.file);
    }
    out += ",\"message_id\":";
    std::string unfolded;
    if (const auto id = FindMessageId(message, unfolded)) {
        AppendJsonString(out, *id);
    } else {
        out += "null";
    }
    out += result.changed ? ",\"changed\":true" : ",\"changed\":false";
    out += ",\"bytes_changed\":";
    AppendNumber(out, result.bytesChanged);
    out += ",\"steps\":[";
    bool bFirst = true;
    for (const RepairStep& step : result.steps) {
        if (!bFirst) out += ',';
        bFirst = false;
        out += "{\"name\":";
        AppendJsonString(out, step.name);
        out += ",\"begin\":";
        AppendNumber(out, step.begin);
        out += ",\"end\":";
        AppendNumber(out, step.end);
        out += '}';
    }
    out += ']';
    if (!note.empty()) {
        out += ",\"note\":";
        AppendJsonString(out, note);
    }
    out += "}\n";
}

// This appends the line with its number replaced, so "{\"message\":7,..." with 12 becomes
// "{\"message\":12,...". It returns false and appends nothing when the prefix or the digits are
// missing.
bool RenumberReportLine(std::string_view line, std::uint64_t number, std::string& out) {
    if (line.substr(0, kNumberKey.size()) != kNumberKey) return false;
    std::size_t digits = kNumberKey.size();
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    if (digits == kNumberKey.size()) return false;
    out += kNumberKey;
    AppendNumber(out, number);
    out += line.substr(digits);
    return true;
}

}  // namespace skarvel::archive
