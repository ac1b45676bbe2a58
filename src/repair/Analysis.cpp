#include "repair/Analysis.h"

#include <algorithm>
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

namespace {

// Counts the telltales starting at p[0..upTo), in a text known for m bytes
// from p (m = upTo + 2, or the text's end): a telltale needs up to two bytes
// after its first.
void CountRange(const unsigned char* p, std::size_t upTo, std::size_t m, DamageCounts& c) {
    for (std::size_t i = 0; i < upTo; ++i) {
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
}

}  // namespace

void DamageCounter::Feed(const unsigned char* p, std::size_t n) {
    // The held bytes first, with what follows them from this piece.
    unsigned char joined[4];
    std::size_t k = 0;
    for (std::size_t i = 0; i < m_nTail; ++i) joined[k++] = m_tail[i];
    const std::size_t borrowed = std::min<std::size_t>(n, 2);
    for (std::size_t i = 0; i < borrowed; ++i) joined[k++] = p[i];
    // Positions fully known now: those with two bytes after them.
    const std::size_t known = k >= 2 ? k - 2 : 0;
    const std::size_t fromTail = std::min(known, m_nTail);
    CountRange(joined, fromTail, k, m_counts);
    if (fromTail < m_nTail) {
        // Too few new bytes to settle every held one: keep the rest held.
        std::size_t j = 0;
        for (std::size_t i = fromTail; i < k; ++i) m_tail[j++] = joined[i];
        m_nTail = j;
        return;
    }
    const std::size_t upTo = n >= 2 ? n - 2 : 0;
    CountRange(p, upTo, n, m_counts);
    m_nTail = n - upTo;
    for (std::size_t i = 0; i < m_nTail; ++i) m_tail[i] = p[upTo + i];
}

DamageCounts DamageCounter::Finish() {
    CountRange(m_tail, m_nTail, m_nTail, m_counts);
    m_nTail = 0;
    return m_counts;
}

DamageCounts CountDamage(const ByteString& w) {
    DamageCounter counter;
    counter.Feed(reinterpret_cast<const unsigned char*>(w.data()), w.size());
    return counter.Finish();
}

ByteString AnalysisReport(const DamageCounts& c, Offset m, bool bSelection) {
    ByteString report;
    if (m == 0) return report;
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

ByteString BuildAnalysisReport(const EditBuffer& buffer) {
    if (buffer.GetLength() == 0) return {};
    const ByteString text = buffer.GetText();
    const Offset n = static_cast<Offset>(text.size());
    const Selection sel = buffer.GetSel();
    const bool bSelection = sel.start != sel.end;
    if (!bSelection) return AnalysisReport(CountDamage(text), n, false);
    if (sel.start < 0 || sel.end <= sel.start || sel.end > n) return {};
    const Offset m = sel.end - sel.start;
    return AnalysisReport(
        CountDamage(text.substr(static_cast<size_t>(sel.start), static_cast<size_t>(m))), m, true);
}

}  // namespace skarvel
