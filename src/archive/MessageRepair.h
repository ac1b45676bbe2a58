#pragma once
// What the archive runner asks of a repair: one message's bytes in, the
// repaired bytes and the steps that made them out. Any whole-text command
// fits behind this; the runner knows nothing of the commands themselves.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skarvel::archive {

// One repair applied to the message: its name and the bytes [begin, end) of
// the message it worked on.
struct RepairStep {
    std::string name;
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct MessageResult {
    bool changed = false;
    std::string bytes;  // the repaired message; only meaningful when changed
    std::vector<RepairStep> steps;
    std::size_t bytesChanged = 0;
    const char* note = nullptr;  // a word for the report, such as why a repair was not applied
};

// Called from several threads at once, each call on its own message: it must
// not keep state between calls.
using MessageRepair = std::function<void(std::string_view message, MessageResult& result)>;

// The span where `after` differs from `before`: the common head and tail are
// left out. Offsets are those of `before`.
struct ChangedSpan {
    std::size_t begin = 0;
    std::size_t end = 0;       // in before
    std::size_t afterEnd = 0;  // the same place in after
};
ChangedSpan FindChangedSpan(std::string_view before, std::string_view after);

// A result for a command that reports no steps of its own: one step named
// `name` over the changed span. Bytes changed: the differing bytes when the
// length stayed, else the longer side of the span.
void DescribeWholeChange(std::string_view name, std::string_view before, MessageResult& result);

}  // namespace skarvel::archive
