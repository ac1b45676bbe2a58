#include "repair/Analysis.h"

#include <array>
#include <string>
#include <string_view>

namespace skarvel {

namespace {

// The report's wording, each paragraph with its own line ends. A paragraph
// that ends in " \r\n" is followed by a blank-looking separator line; "High
// bit found." has none, so the next finding starts on the very next line.
struct ReportTexts {
    std::string_view onSelection = "Analysis report on selection:\r\n \r\n";
    std::string_view onDocument = "Analysis report on document:\r\n \r\n";
    std::string_view countLabel = "number of characters: ";
    std::string_view countEnd = "\r\n \r\n";
    std::string_view highBitFound = "High bit found.\r\n";
    std::string_view highBitStripped = "High bit may have been stripped.\r\n \r\n";
    std::string_view damagedJis =
        "Damaged JIS found.\r\n"
        "Can be repaired using Repair - JIS\r\n \r\n";
    std::string_view escapeFound = "Escape character found.\r\n \r\n";
    std::string_view hexFound =
        "Some characters have been converted to hex.\r\n"
        "Can be repaired using Repair - Hex to char\r\n \r\n";
};
constexpr ReportTexts kText;

constexpr std::array<bool, 256> kIsHexDigit = [] {
    std::array<bool, 256> t{};
    for (int b = '0'; b <= '9'; ++b) t[b] = true;
    for (int b = 'A'; b <= 'F'; ++b) t[b] = true;
    return t;
}();

}  // namespace

DamageCounts CountDamage(const ByteString& w) {
    DamageCounts c;
    const auto* p = reinterpret_cast<const unsigned char*>(w.data());
    const size_t m = w.size();
    for (size_t i = 0; i < m; ++i) {
        const unsigned char b = p[i];
        c.nHighBit += b >> 7;
        if (b == 0x1B) {
            ++c.nEscape;
        } else if (b == 0x24 && i + 1 < m) {
            c.nDollarAt += p[i + 1] == 0x40;
            c.nDollarB += p[i + 1] == 0x42;
        } else if (b == 0x3D && i + 2 < m) {
            c.nHexEscape += kIsHexDigit[p[i + 1]] && kIsHexDigit[p[i + 2]];
        }
    }
    return c;
}

ByteString BuildAnalysisReport(const EditBuffer& buffer) {
    ByteString report;
    if (buffer.GetLength() == 0) return report;
    const ByteString text = buffer.GetText();
    const Offset n = static_cast<Offset>(text.size());
    const Selection sel = buffer.GetSel();
    const bool bSelection = sel.start != sel.end;

    DamageCounts c;
    Offset m = 0;
    if (bSelection) {
        if (sel.start < 0 || sel.end <= sel.start || sel.end > n) return report;
        m = sel.end - sel.start;
        c = CountDamage(text.substr(static_cast<size_t>(sel.start), static_cast<size_t>(m)));
    } else {
        m = n;
        c = CountDamage(text);
    }

    report += bSelection ? kText.onSelection : kText.onDocument;
    report += kText.countLabel;
    report += std::to_string(m);
    report += kText.countEnd;
    report += c.nHighBit != 0 ? kText.highBitFound : kText.highBitStripped;
    if (c.nEscape == 0 && (c.nDollarAt != 0 || c.nDollarB != 0)) report += kText.damagedJis;
    if (c.nEscape != 0) report += kText.escapeFound;
    if (c.nHexEscape != 0) report += kText.hexFound;
    return report;
}

}  // namespace skarvel
