#pragma once
// Where a message declares its own transfer encoding. Bytes in a body part
// marked quoted-printable or base64 are that encoding as the sender meant it,
// not damage: decoding them would leave a part that still says it is encoded.

#include <cstddef>
#include <string_view>
#include <vector>

namespace skarvel::archive {

enum class TransferEncoding { QuotedPrintable, Base64 };

struct EncodedRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    TransferEncoding encoding = TransferEncoding::QuotedPrintable;
};

// The byte ranges of the message (top-level body and the parts of multipart
// bodies, at any depth) whose headers declare Content-Transfer-Encoding
// quoted-printable or base64, in order.
std::vector<EncodedRange> DeclaredEncodedRanges(std::string_view message);

}  // namespace skarvel::archive
