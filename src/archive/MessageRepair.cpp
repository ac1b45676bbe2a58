/*
 * Finds where a repaired message differs from its original and turns that difference into a
 * one-step result for commands that report no steps of their own. FindChangedSpan strips the
 * common head and tail, and DescribeWholeChange builds the step and the byte count from that span.
 */
#include "archive/MessageRepair.h"

#include <algorithm>

namespace skarvel::archive {

ChangedSpan FindChangedSpan(std::string_view before, std::string_view after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    const auto head = std::mismatch(before.begin(), before.begin() + shorter, after.begin());
    const std::size_t begin = head.first - before.begin();
    std::size_t tail = 0;
    // The cap of shorter - begin keeps the tail from overlapping the head. For example, "abc"
    // against "abXc" gives begin 2 and tail 1, so the span is {2, 2, 3}.
    while (tail < shorter - begin &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
        ++tail;
    }
    return {begin, before.size() - tail, after.size() - tail};
}

void DescribeWholeChange(std::string_view name, std::string_view before, MessageResult& result) {
    result.steps.clear();
    result.changed = result.bytes != before;
    if (!result.changed) {
        result.bytesChanged = 0;
        return;
    }
    const ChangedSpan span = FindChangedSpan(before, result.bytes);
    result.steps.push_back({std::string(name), span.begin, span.end});
    // When the length is unchanged, only the positions that really differ count. "abc" to "aXc"
    // gives 1.
    if (before.size() == result.bytes.size()) {
        std::size_t n = 0;
        for (std::size_t i = span.begin; i < span.end; ++i) n += before[i] != result.bytes[i];
        result.bytesChanged = n;
    } else {
        result.bytesChanged = std::max(span.end - span.begin, span.afterEnd - span.begin);
    }
}

}  // namespace skarvel::archive
