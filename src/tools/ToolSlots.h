#pragma once
// A view's tool windows: one slot per tool kind, at most one tool open. The
// window code supplies how a tool is made and destroyed; the order of the
// steps, which keeps the slots consistent, lives here.

#include <array>
#include <cstddef>

#include "repair/Candidates.h"
#include "base/EditBuffer.h"

namespace skarvel {

// The order in which open tools are destroyed and hear the view's focus changes.
inline constexpr std::array<ToolKind, 3> kToolOrder = {ToolKind::Euc, ToolKind::Sjis,
                                                       ToolKind::General};

// Ptr is how a slot holds its tool: a plain pointer, or a guarded one that
// empties itself when the tool's window goes away on its own.
template <class Tool, class Ptr = Tool*>
class ToolSlots {
public:
    Tool* Get(ToolKind kind) const { return m_slot[Index(kind)]; }

    // Opens a tool of this kind unless one is already open. make() builds and
    // shows the tool while its slot is still empty and may return nullptr;
    // then nothing else changes. Once the new tool is in its slot, every other
    // open tool is destroyed and the document is marked modified. Returns the
    // new tool, or nullptr when nothing was opened.
    template <class Make, class Destroy>
    Tool* Open(ToolKind kind, ModifiedFlag& doc, Make make, Destroy destroy) {
        if (Get(kind)) return nullptr;
        Tool* tool = make();
        if (!tool) return nullptr;
        m_slot[Index(kind)] = tool;
        for (ToolKind other : kToolOrder) {
            if (other == kind) continue;
            if (Tool* old = Take(other)) destroy(old);
        }
        doc.SetModifiedFlag(true);
        return tool;
    }

    // Empties the slot that holds this tool (the tool closed itself).
    void Forget(const Tool* tool) {
        for (Ptr& p : m_slot) {
            if (p == tool) p = nullptr;
        }
    }

    template <class Fn>
    void ForEachOpen(Fn fn) const {
        for (ToolKind kind : kToolOrder) {
            if (Tool* tool = Get(kind)) fn(tool);
        }
    }

    template <class Destroy>
    void DestroyAll(Destroy destroy) {
        for (ToolKind kind : kToolOrder) {
            if (Tool* tool = Take(kind)) destroy(tool);
        }
    }

private:
    static std::size_t Index(ToolKind kind) { return static_cast<std::size_t>(kind); }
    // The slot is emptied before the tool is destroyed, so a destroy that calls
    // back into the view never sees a dangling pointer.
    Tool* Take(ToolKind kind) {
        Tool* tool = m_slot[Index(kind)];
        m_slot[Index(kind)] = nullptr;
        return tool;
    }

    std::array<Ptr, 3> m_slot{};
};

}  // namespace skarvel
