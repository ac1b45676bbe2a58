#pragma once
// State of the Caps, Num and Scroll Lock toggles. On X11 the keyboard's real
// indicator state is read (XKB), so a lock switched on before start-up or in
// another program shows correctly; elsewhere the state follows the key events
// this program sees.

class QKeyEvent;

namespace skarvel {

struct LockState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const LockState&) const = default;
};

class LockKeys {
public:
    LockKeys();
    // Re-reads the real state where the platform allows it.
    void Refresh();
    // A key event; on platforms without a readable state, lock key presses toggle it.
    void OnKey(const QKeyEvent& e);
    const LockState& State() const { return m_state; }
    bool Readable() const { return m_bReadable; }

private:
    LockState m_state;
    bool m_bReadable = false;
};

}  // namespace skarvel
