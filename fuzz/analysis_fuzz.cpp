// The damage counts and report on any bytes and any selection: counts within
// the text, the report empty exactly when there is nothing to analyse, its
// header and character count right, and the two JIS findings never together.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "repair/Analysis.h"

using namespace skarvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const ByteString text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const Offset n = static_cast<Offset>(text.size());
    const Selection sel{data[0], data[1]};
    MemoryEditBuffer buffer(text, sel);
    const ByteString report = BuildAnalysisReport(buffer);
    FUZZ_CHECK(buffer.Text() == text && buffer.GetSel() == sel);

    const bool bSelection = sel.start != sel.end;
    if (n == 0 || (bSelection && (sel.end > n || sel.end < sel.start))) {
        FUZZ_CHECK(report.empty());
        return 0;
    }
    const ByteString w =
        bSelection ? text.substr(std::size_t(sel.start), std::size_t(sel.end - sel.start)) : text;
    const Offset m = static_cast<Offset>(w.size());
    const DamageCounts c = CountDamage(w);
    FUZZ_CHECK(0 <= c.nHighBit && c.nHighBit <= m && 0 <= c.nEscape && c.nEscape <= m);
    FUZZ_CHECK(c.nDollarAt + c.nDollarB <= (m > 0 ? m - 1 : 0));
    FUZZ_CHECK(c.nHexEscape <= (m > 1 ? m - 2 : 0));

    const std::string head = bSelection ? "Analysis report on selection:\r\n \r\n"
                                        : "Analysis report on document:\r\n \r\n";
    FUZZ_CHECK(report.compare(0, head.size(), head) == 0);
    const std::string count = "number of characters: " + std::to_string(m) + "\r\n \r\n";
    FUZZ_CHECK(report.compare(head.size(), count.size(), count) == 0);
    const bool bJis = report.find("Damaged JIS found.") != std::string::npos;
    const bool bEsc = report.find("Escape character found.") != std::string::npos;
    FUZZ_CHECK(!(bJis && bEsc));
    FUZZ_CHECK(bEsc == (c.nEscape != 0));
    FUZZ_CHECK(report.size() >= 2 && report.compare(report.size() - 2, 2, "\r\n") == 0);
    return 0;
}
