#pragma once
// The frame every one-shot repair command runs in, and the insertion rule.

#include <functional>

#include "base/EditBuffer.h"

namespace skarvel {

using ByteTransform = std::function<ByteString(const ByteString&)>;

enum class RepairWriteBack { SameLength, Resized };

enum class RepairOutcome {
    Done,              // written back, selection left, document marked
    RefusedSelection,  // selection outside the text: nothing changed, not marked
    TooLong,           // result would pass the buffer's limit: nothing changed, not marked
};

RepairOutcome RunRepairCommand(EditBuffer& buffer, ModifiedFlag& doc,
                               const ByteTransform& transform, RepairWriteBack kind,
                               bool bHoldSelection);

// Inserts one byte in front of the selection (or at the caret).
RepairOutcome InsertByte(EditBuffer& buffer, ModifiedFlag& doc, unsigned char byte,
                         bool bHoldSelection);
RepairOutcome InsertEscape(EditBuffer& buffer, ModifiedFlag& doc, bool bHoldSelection);

}  // namespace skarvel
