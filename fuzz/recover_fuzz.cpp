// Recovery of stripped high bits on any bytes, in any pieces: the result keeps
// the text's length, only ever sets bits, is the same whole or in pieces, and
// the reading preferred at any offset lies inside the text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "recover/Recover.h"

using namespace skarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const StrippedEncoding encoding =
        data[0] & 1 ? StrippedEncoding::ShiftJis : StrippedEncoding::EucJp;
    const std::size_t piece = 1 + data[1] % 64;
    const ByteString text(reinterpret_cast<const char*>(data) + 2, size - 2);

    const ByteString whole = RecoverStrippedHighBits(text, encoding);
    FUZZ_CHECK(whole.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto in = static_cast<unsigned char>(text[i]);
        const auto out = static_cast<unsigned char>(whole[i]);
        FUZZ_CHECK((in & ~out) == 0);
    }

    StrippedTextRecoverer r(encoding);
    ByteString pieces;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        r.Feed(std::string_view(text).substr(at, piece), pieces);
    }
    r.Finish(pieces);
    FUZZ_CHECK(pieces == whole);

    for (std::size_t p = 0; p < text.size(); p += 1 + text.size() / 8) {
        const PreferredReading pr = PreferredReadingAt(text, encoding, static_cast<Offset>(p));
        FUZZ_CHECK(pr.length >= 1 && static_cast<std::size_t>(pr.length) <= text.size() - p);
        FUZZ_CHECK(pr.candidate >= 0 && pr.candidate <= 3);
    }
    return 0;
}
