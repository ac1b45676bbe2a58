#pragma once
// Counts of transport-damage telltales and the report built from them.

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

// The report's exact bytes (CR LF lines); empty for an empty text or a
// selection outside it. Reads the buffer, never writes it.
ByteString BuildAnalysisReport(const EditBuffer& buffer);

}  // namespace skarvel
