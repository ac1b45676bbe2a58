#pragma once
// skarvel-repair's commands over a text read once from its start, in bounded
// memory at any size: a selection is its prefix, copied; its middle, repaired
// in pieces; and its suffix, copied. The analysis is one pass, the candidates
// need the three bytes at the caret.

#include <array>
#include <cstdio>

#include "base/EditBuffer.h"
#include "cli/Complain.h"
#include "cli/FileIo.h"
#include "cli/Messages.h"
#include "cli/Options.h"
#include "tools/ToolFrame.h"
#include "view/RepairFrame.h"

namespace skarvel::cli {

// The selection the command starts from, or a one-line complaint when it does
// not lie inside a text of `length` bytes.
struct StartSelection {
    Selection sel;
    bool bInside = true;
};
StartSelection CheckSelection(const Options& o, Offset length);

// Tells whether the frame touched the selection: it leaves it alone only when
// it found nothing to analyse.
class WatchedBuffer : public MemoryEditBuffer {
public:
    using MemoryEditBuffer::MemoryEditBuffer;
    void SetSel(Offset start, Offset end, bool bNoScroll = false) override {
        m_bSelectionSet = true;
        MemoryEditBuffer::SetSel(start, end, bNoScroll);
    }
    bool m_bSelectionSet = false;
};

// The tool's candidate lines for the bytes at the buffer's caret.
ByteString CandidateLines(ToolKind kind, WatchedBuffer& buffer);

// Whether a repair keeps the text's length, as the editor's frame needs to know.
RepairWriteBack WriteBackOf(Command c);

const std::string& OutputPath(const Options& o);

// Runs the command; returns the exit status. Throws IoError.
int RunStreamed(const Options& o, InputFile& in);

}  // namespace skarvel::cli
