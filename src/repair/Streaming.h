#pragma once
// The whole-text repairs over a text that arrives in pieces, so a file of any
// size is repaired in bounded memory. Fed the pieces of a text in order, a
// ChunkTransform writes exactly the bytes the in-memory transform gives for
// the whole text, wherever the pieces are cut.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "base/EditBuffer.h"

namespace skarvel {

enum class StreamRepair { ClearHighBit, SetHighBit, ToggleHighBit, Rot13, HexToChar, RepairJis };

class ChunkTransform {
public:
    virtual ~ChunkTransform() = default;

    // Room the caller gives `out` for one Feed of n bytes, or for Finish (n = 0).
    // A restored JIS designation adds one byte per two input bytes, and one
    // held-back byte may join the first pair of the next piece.
    static constexpr std::size_t MaxOutput(std::size_t n) { return n + n / 2 + 4; }

    // Transforms the next n bytes of the text into out and returns how many
    // bytes it wrote. Bytes whose meaning depends on what follows them are held
    // back and written by a later Feed or by Finish.
    virtual std::size_t Feed(const unsigned char* in, std::size_t n, unsigned char* out) = 0;
    // The text has ended: writes whatever was held back.
    virtual std::size_t Finish(unsigned char* out) = 0;
    // True when byte i of the result depends only on byte i of the text: Feed
    // then writes exactly n bytes and may be given out == in.
    virtual bool MapsBytes() const = 0;
};

std::unique_ptr<ChunkTransform> MakeChunkTransform(StreamRepair kind);

// The in-memory transform of the same kind, for selections and comparisons.
using WholeRepair = ByteString (*)(const ByteString&);
WholeRepair WholeTransform(StreamRepair kind);
ByteString ApplyWhole(StreamRepair kind, const ByteString& w);

// Runs a fresh ChunkTransform over the pieces in order and returns all it wrote.
ByteString ApplyInChunks(StreamRepair kind, const std::vector<std::string_view>& pieces);

}  // namespace skarvel
