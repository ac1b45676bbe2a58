#include "diagnose/Diagnose.h"

#include <algorithm>

#include "repair/Transforms.h"

// A stand-in until the chain search lands: it knows only JIS text that lost
// its ESC bytes, enough for the editor's dialog to have something to show.
namespace skarvel {

std::vector<Diagnosis> Diagnose(const ByteString& text, std::size_t /*maxAlternatives*/) {
    Diagnosis none;
    none.confidence = 1;
    none.result = text;
    ByteString jis = RepairJis(text);
    if (jis == text) return {none};
    Diagnosis d;
    d.steps = {{"jis-esc", 0, static_cast<Offset>(text.size())}};
    d.confidence = 0.9;
    d.encoding = "ISO-2022-JP";
    // The repair only inserts ESC bytes: every byte of the result that is
    // not the next input byte is one of them.
    int lines = 0;
    Offset lastLine = -1, line = 0;
    for (size_t i = 0, j = 0; j < jis.size(); ++j) {
        if (i < text.size() && jis[j] == text[i]) {
            if (text[i++] == '\n') ++line;
            continue;
        }
        d.changed.push_back({static_cast<Offset>(j), static_cast<Offset>(j + 1)});
        if (line != lastLine) ++lines, lastLine = line;
    }
    d.linesAffected = lines;
    d.result = std::move(jis);
    none.confidence = 0.1;
    return {d, none};
}

}  // namespace skarvel
