#pragma once
// The one-shot repairs, each a pure function of the working string.

#include <cstdint>

#include "base/EditBuffer.h"

namespace skarvel {

ByteString ClearHighBit(const ByteString& w);
ByteString SetHighBit(const ByteString& w);
ByteString ToggleHighBit(const ByteString& w);
ByteString Rot13(const ByteString& w);

// 0..255, or -1 when either byte is not one of 0-9 A-F.
int HexPairValue(unsigned char first, unsigned char second);
ByteString HexToChar(const ByteString& w);
ByteString RepairJis(const ByteString& w);

}  // namespace skarvel
