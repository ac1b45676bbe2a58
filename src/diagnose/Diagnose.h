#pragma once
// Automatic repair: finds out which mail-path damage a text went through and
// how to undo it, without being told.
//
// Each damaged region of the text gets the chain of undo steps (at most
// three) that makes it most plausible as text; bytes outside the regions
// never change. When no chain is clearly more plausible than the text as it
// stands nothing changes at all: a wrong repair costs more than a missed one.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/EditBuffer.h"

namespace skarvel {

struct RepairStep {
    std::string name;  // "qp-decode", "jis-esc", "recover euc-jp", "rot13",
                       // "mojibake utf-8 read as windows-1252", ...
    Offset begin = 0;  // the input's bytes this step covered, [begin, end)
    Offset end = 0;
};

struct Diagnosis {
    std::vector<RepairStep> steps;  // in the order they are undone; empty: no damage found
    double confidence = 0;          // 0..1
    ByteString result;              // the repaired bytes (== input when steps is empty)
    std::string encoding;           // converter name that shows `result` ("" when unsure)
    std::vector<std::pair<Offset, Offset>>
        changed;  // ranges of `result` that differ from the input
    int linesAffected = 0;
};

// Best first; the first entry is what automatic repair applies. Never empty:
// when no chain is clearly more plausible than the text as it stands, the
// first entry has no steps and result == input.
std::vector<Diagnosis> Diagnose(const ByteString& text, std::size_t maxAlternatives = 5);

// Whether a step of `d` decodes quoted-printable in a part the message
// itself declares quoted-printable, or reads a part it declares base64 as
// damaged text. Such a part holds that encoding on purpose: decoding it
// breaks a sound message, so the message is better left as it is.
bool UndoesDeclaredEncoding(std::string_view message, const Diagnosis& d);

}  // namespace skarvel
