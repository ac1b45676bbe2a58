#pragma once

namespace skarvel {

// Enabled and check-mark state of a command, as its menu item and toolbar
// button show it. Views answer with it; the main window draws it.
struct CmdState {
    bool enabled = true;
    bool checked = false;
};

}  // namespace skarvel
