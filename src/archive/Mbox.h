#pragma once
// The mbox layout: messages one after another, each opened by a "From " line.
// A line starting "From " opens a message only at the start of the file or
// right after an empty line, so a body line "From ..." that some writer left
// unquoted stays inside its message. The separating empty line (LF or CR LF)
// belongs to no message: a repair never sees it and it is written back as it
// was.

#include <cstddef>
#include <string>
#include <string_view>

namespace skarvel::archive {

// Whether data[at] opens a message. `at` must be 0 (the start of a message
// known from elsewhere) or have at least the three bytes before it in data
// when they exist in the file.
bool OpensMessage(std::string_view data, std::size_t at);

// The first offset >= from (and > 0) that opens a message, or npos.
std::size_t FindMessageStart(std::string_view data, std::size_t from);

// One message as it lies in the file, split into what a repair may touch.
struct MboxRecord {
    std::string_view fromLine;   // "From ..." with its line end
    std::string_view message;    // header and body
    std::string_view separator;  // the empty line before the next message, or empty
};

// Splits the bytes from one message start to the next (or to the end).
MboxRecord SplitRecord(std::string_view record);

// A repaired message made safe to write back between its "From " line and its
// separator. Every line starting "From " right after an empty line would open
// a message when read back; the original had none (it would have been split
// there), so each one is new and gets the ">" quoting both mbox variants read
// back as "From ". Returns how many lines were quoted.
std::size_t QuoteNewFromLines(std::string& message);

// Whether writing `result` in place of `original` would join the message to
// the one after it: the original ended with a line end and the result does
// not, so the separator would no longer be an empty line.
bool WouldJoinNext(std::string_view original, std::string_view result);

}  // namespace skarvel::archive
