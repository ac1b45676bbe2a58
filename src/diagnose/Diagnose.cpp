#include "diagnose/Diagnose.h"

namespace skarvel {

std::vector<Diagnosis> Diagnose(const ByteString& text, std::size_t /*maxAlternatives*/) {
    Diagnosis none;
    none.confidence = 1;
    none.result = text;
    return {none};
}

}  // namespace skarvel
