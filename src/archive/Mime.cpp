#include "archive/Mime.h"

#include <string>

#include "base/MailFormat.h"
#include "base/Text.h"

namespace skarvel::archive {

std::vector<EncodedRange> DeclaredEncodedRanges(std::string_view message) {
    std::vector<EncodedRange> ranges;
    std::vector<std::string> boundaries;  // every multipart boundary declared so far
    bool bInHeader = true;                // the message starts with its header
    bool bEncoded = false;                // the header just read declared an encoding
    TransferEncoding encoding = TransferEncoding::QuotedPrintable;
    // A bounce quotes the message it returns, header and all, as plain text; a
    // transfer encoding declared there holds for the text after its header too.
    bool bQuotedDeclares = false;
    TransferEncoding quotedEncoding = TransferEncoding::QuotedPrintable;
    std::size_t bodyStart = 0;
    std::string field;  // the header field being read, folded lines joined
    // Whether a Content-Transfer-Encoding field declares one of the two, and which.
    auto declares = [](const std::string& lower, TransferEncoding& which) {
        if (lower.find("base64") != std::string::npos) {
            which = TransferEncoding::Base64;
            return true;
        }
        which = TransferEncoding::QuotedPrintable;
        return lower.find("quoted-printable") != std::string::npos;
    };
    auto noteBoundary = [&](std::string_view text) {
        const BoundaryParameter b = FindBoundaryParameter(text);
        if (b.Found()) boundaries.emplace_back(text.substr(b.begin, b.end - b.begin));
    };
    auto takeField = [&] {
        const std::string lower = AsciiLower(field);
        if (lower.rfind("content-transfer-encoding:", 0) == 0) bEncoded = declares(lower, encoding);
        if (lower.rfind("content-type:", 0) == 0) noteBoundary(field);
        field.clear();
    };
    auto closeBody = [&](std::size_t end) {
        if (!bInHeader && bEncoded && end > bodyStart) ranges.push_back({bodyStart, end, encoding});
    };
    for (const std::string_view whole : Lines(message)) {
        const std::size_t at = static_cast<std::size_t>(whole.data() - message.data());
        const std::size_t eol = at + whole.size();
        const std::string_view line = WithoutLineEnd(whole);
        bool bBoundary = false;
        if (line.size() > 2 && line[0] == '-' && line[1] == '-') {
            // "--boundary" opens the next part's header; "--boundary--" ends the multipart.
            for (const std::string& b : boundaries) {
                const std::string_view rest = line.substr(2);
                if (rest.substr(0, b.size()) != b) continue;
                if (!bInHeader) closeBody(at);
                bInHeader = rest.substr(b.size(), 2) != "--";
                bEncoded = false;
                bQuotedDeclares = false;
                field.clear();
                bodyStart = eol;
                bBoundary = true;
                break;
            }
        }
        if (bBoundary) {
        } else if (bInHeader) {
            if (line.empty()) {
                takeField();
                bInHeader = false;
                bodyStart = eol;
            } else if (line.front() == ' ' || line.front() == '\t') {
                field += line;
            } else {
                takeField();
                field = line;
            }
        } else {
            const std::string lower = AsciiLower(line);
            if (lower.rfind("content-transfer-encoding:", 0) == 0) {
                bQuotedDeclares = declares(lower, quotedEncoding);
            } else if (lower.find("boundary=") != std::string::npos) {
                noteBoundary(line);
            } else if (line.empty() && bQuotedDeclares) {
                closeBody(at);
                bEncoded = true;
                encoding = quotedEncoding;
                bQuotedDeclares = false;
                bodyStart = eol;
            }
        }
    }
    if (bInHeader) takeField();
    closeBody(message.size());
    return ranges;
}

}  // namespace skarvel::archive
