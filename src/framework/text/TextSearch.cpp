#include "framework/text/TextSearch.h"

#include <algorithm>
#include <string_view>

namespace skarvel {

namespace {

// ASCII only, whatever the locale says of bytes above 0x7F.
bool IsWordByte(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}
unsigned char FoldAscii(unsigned char b) { return (b >= 'A' && b <= 'Z') ? b + 32 : b; }

bool IsWordCell(const Cell& c) {
    return c.kind == CellKind::Char && (c.ch == U'_' || QChar::isLetterOrNumber(c.ch));
}

}  // namespace

bool ShowsTyped(const ByteDocument& doc, DisplayCodec codec, LineCells& cache, Offset at, Offset n,
                const QString& typed, FindFlags flags) {
    const Offset line = doc.lineOf(at);
    if (cache.line != line) {
        // One line's cells serve every match on it: a long line may hold thousands.
        const ByteString& text = doc.bytes();
        const Offset begin = doc.lineStart(line);
        cache.line = line;
        cache.end = doc.lineContentEnd(line);
        cache.cells.clear();
        SplitCells(codec, text, begin, cache.end, {}, ShiftStateAt(codec, text, begin),
                   cache.cells);
    }
    const std::vector<Cell>& cells = cache.cells;
    if (at + n > cache.end) return false;
    // The first cell that ends after `at` must start there.
    auto it = std::partition_point(cells.begin(), cells.end(),
                                   [at](const Cell& c) { return c.start + c.length <= at; });
    if (it != cells.end() && it->start != at) return false;
    const Cell* before = nullptr;
    for (auto b = it; b != cells.begin();) {
        if ((--b)->kind != CellKind::Escape) {
            before = &*b;
            break;
        }
    }
    QString shown;
    for (; it != cells.end() && it->start < at + n; ++it) {
        if (it->start + it->length > at + n) return false;  // it ends inside a character
        switch (it->kind) {
            case CellKind::Char:
            case CellKind::Invisible:
                shown += QString::fromUcs4(&it->ch, 1);
                break;
            case CellKind::Tab:
                shown += u'\t';
                break;
            case CellKind::Escape:
                break;  // shift sequences show no character
            default:
                return false;
        }
    }
    while (it != cells.end() && it->kind == CellKind::Escape) ++it;
    const Cell* after = it != cells.end() ? &*it : nullptr;
    if (shown.compare(typed, flags.testFlag(FindFlag::MatchCase) ? Qt::CaseSensitive
                                                                 : Qt::CaseInsensitive) != 0)
        return false;
    if (flags.testFlag(FindFlag::WholeWord) &&
        ((before && IsWordCell(*before)) || (after && IsWordCell(*after))))
        return false;
    return true;
}

namespace {

constexpr std::string_view kToAscii = "\x1B(B";

// The sequence that switches to `state`; none for ASCII, where every
// encoded piece of text starts and ends.
ByteString Designation(ShiftState state) {
    return state == ShiftState::Ascii ? ByteString() : ShiftDesignation(state);
}

}  // namespace

// The replacement for [at, end) of a JIS text. Encoded on its own it starts
// and ends in ASCII; put in the middle of a run of kanji it must leave the
// bytes after it in the state they were written for, or they would turn into
// other characters. Shift sequences that cancel out are left away.
ByteString FitShiftState(const ByteString& text, ByteString with, Offset at, Offset end) {
    constexpr DisplayCodec kJis = DisplayCodec::Iso2022Jp;
    const ByteString before = Designation(ShiftStateAt(kJis, text, at));
    const ShiftState afterState = ShiftStateAt(kJis, text, end);
    const ByteString after = Designation(afterState);
    if (!before.empty()) {
        if (with.starts_with(before))
            with.erase(0, before.size());
        else
            with.insert(0, kToAscii);
    }
    if (!after.empty()) {
        const ByteString inContext = before + with;
        if (with.ends_with(kToAscii) &&
            ShiftStateAt(kJis, inContext,
                         static_cast<Offset>(inContext.size() - kToAscii.size())) == afterState)
            with.resize(with.size() - kToAscii.size());
        else
            with += after;
    }
    return with;
}

Offset FindBytes(const ByteString& text, const ByteString& needle, Offset from, FindFlags flags) {
    const Offset n = static_cast<Offset>(text.size());
    const Offset m = static_cast<Offset>(needle.size());
    if (m == 0 || m > n) return -1;
    const bool matchCase = flags.testFlag(FindFlag::MatchCase);
    auto matchAt = [&](Offset at) {
        for (Offset k = 0; k < m; ++k) {
            const auto a = static_cast<unsigned char>(text[static_cast<size_t>(at + k)]);
            const auto b = static_cast<unsigned char>(needle[static_cast<size_t>(k)]);
            if (a != b && (matchCase || FoldAscii(a) != FoldAscii(b))) return false;
        }
        if (flags.testFlag(FindFlag::WholeWord)) {
            if (at > 0 && IsWordByte(static_cast<unsigned char>(text[static_cast<size_t>(at - 1)])))
                return false;
            if (at + m < n &&
                IsWordByte(static_cast<unsigned char>(text[static_cast<size_t>(at + m)])))
                return false;
        }
        return true;
    };
    if (flags.testFlag(FindFlag::Backward)) {
        for (Offset at = std::min(from, n) - m; at >= 0; --at)
            if (matchAt(at)) return at;
    } else {
        for (Offset at = std::max<Offset>(from, 0); at + m <= n; ++at)
            if (matchAt(at)) return at;
    }
    return -1;
}

ByteString SearchableNeedle(DisplayCodec codec, ByteString b) {
    if (codec != DisplayCodec::Iso2022Jp) return b;
    // In JIS text the characters sit inside runs that the text's own shift
    // sequences open and close; the typed text's opening and closing
    // sequences are not part of what is looked for.
    if (b.size() >= kToAscii.size() && b.ends_with(kToAscii)) b.resize(b.size() - kToAscii.size());
    if (!b.empty() && b[0] == '\x1B') {
        size_t k = 1;
        while (k < b.size() && (b[k] < 0x40 || b[k] > 0x7E)) ++k;  // up to the final byte
        b.erase(0, k + 1);
    }
    return b;
}

std::optional<QString> TypedText(const ByteString& text, DisplayCodec codec, Offset start,
                                 Offset end) {
    ByteString bytes = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    if (bytes.find_first_of("\r\n") != ByteString::npos) return std::nullopt;
    // Selected JIS bytes read in the shift state in force where they start.
    if (codec == DisplayCodec::Iso2022Jp)
        bytes.insert(0, Designation(ShiftStateAt(codec, text, start)));
    return DecodeText(codec, bytes);
}

Offset SearchText(const ByteDocument& doc, DisplayCodec codec, const ByteString& needle,
                  const QString& typed, Offset from, FindFlags flags, LineCells& cells) {
    const Offset m = static_cast<Offset>(needle.size());
    const bool back = flags.testFlag(FindFlag::Backward);
    const FindFlags byteFlags = flags & ~FindFlags(FindFlag::WholeWord);
    Offset at = FindBytes(doc.bytes(), needle, from, byteFlags);
    while (at >= 0 && !ShowsTyped(doc, codec, cells, at, m, typed, flags))
        at = FindBytes(doc.bytes(), needle, back ? at + m - 1 : at + 1, byteFlags);
    return at;
}

}  // namespace skarvel
