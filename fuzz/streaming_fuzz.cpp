// A repair fed in pieces writes exactly the in-memory result, reads no byte
// outside its piece and writes none beyond the room it promises. Every piece
// and every output area is its own exactly sized heap block, so the address
// sanitizer sees any step outside.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "repair/Streaming.h"

using namespace skarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    constexpr StreamRepair kinds[] = {
        StreamRepair::ClearHighBit, StreamRepair::SetHighBit, StreamRepair::ToggleHighBit,
        StreamRepair::Rot13,        StreamRepair::HexToChar,  StreamRepair::RepairJis,
    };
    const StreamRepair kind = kinds[data[0] % 6];
    // Piece sizes come from a small generator seeded by the second byte, so
    // the text itself stays free for the patterns.
    std::uint32_t seed = data[1] * 2654435761u + data[2];
    const ByteString w(reinterpret_cast<const char*>(data) + 3, size - 3);

    auto t = MakeChunkTransform(kind);
    ByteString result;
    for (std::size_t at = 0; at <= w.size();) {
        seed = seed * 1103515245u + 12345u;
        std::size_t n = (seed >> 16) % 40;
        if (n > w.size() - at) n = w.size() - at;
        std::vector<unsigned char> piece(w.begin() + at, w.begin() + at + n);
        std::vector<unsigned char> out(ChunkTransform::MaxOutput(n));
        const std::size_t k = t->Feed(piece.data(), n, out.data());
        FUZZ_CHECK(k <= out.size());
        if (t->MapsBytes()) FUZZ_CHECK(k == n);
        result.append(reinterpret_cast<const char*>(out.data()), k);
        at += n;
        if (n == 0 && at == w.size()) break;
    }
    std::vector<unsigned char> tail(ChunkTransform::MaxOutput(0));
    result.append(reinterpret_cast<const char*>(tail.data()), t->Finish(tail.data()));
    FUZZ_CHECK(result == ApplyWhole(kind, w));
    return 0;
}
