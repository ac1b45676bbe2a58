#pragma once
// The per-message report: one JSON object per line, in message order. Every
// byte of a header value that is not printable ASCII is written as \u00XX
// (its byte value), so the line is plain ASCII whatever the mail held and the
// bytes can be read back exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/MessageRepair.h"

namespace skarvel::archive {

// The Message-ID header's value as it stands (folded lines joined as they
// are, leading and trailing blanks left out), if the header part has one.
std::optional<std::string_view> FindMessageId(std::string_view message, std::string& unfolded);

// Where a message came from: a byte offset in an mbox, or a Maildir file name.
struct MessagePlace {
    std::uint64_t number = 0;  // 1-based, in archive order
    std::uint64_t offset = 0;
    std::string_view file;  // empty for an mbox
};

void AppendReportLine(std::string& out, const MessagePlace& place, std::string_view message,
                      const MessageResult& result, std::string_view note = {});

// The report line with its message number replaced, for joining the reports
// of shards (each counts from 1). False when the line is not one of ours.
bool RenumberReportLine(std::string_view line, std::uint64_t number, std::string& out);

}  // namespace skarvel::archive
