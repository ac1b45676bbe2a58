#pragma once
// Counts of transport-damage telltales and the report built from them.

#include <cstddef>

#include "base/EditBuffer.h"

namespace skarvel {

struct DamageCounts {
    Offset nHighBit = 0;
    Offset nEscape = 0;
    Offset nDollarAt = 0;
    Offset nDollarB = 0;
    Offset nHexEscape = 0;
};

DamageCounts CountDamage(const ByteString& w);

// The same counts over a text that arrives in pieces, so a text of any size
// is analysed in one pass and bounded memory: CountDamage is its single piece.
class DamageCounter {
public:
    void Feed(const unsigned char* p, std::size_t n);
    // The text has ended: the counts over all of it.
    DamageCounts Finish();

private:
    DamageCounts m_counts;
    // The last bytes seen, not yet counted: what they start depends on up to
    // two bytes that follow.
    unsigned char m_tail[2] = {};
    std::size_t m_nTail = 0;
};

// The report's exact bytes for counts over m bytes of a selection or the
// whole document; empty when m is 0.
ByteString AnalysisReport(const DamageCounts& counts, Offset m, bool bSelection);

// The report's exact bytes (CR LF lines); empty for an empty text or a
// selection outside it. Reads the buffer, never writes it.
ByteString BuildAnalysisReport(const EditBuffer& buffer);

}  // namespace skarvel
