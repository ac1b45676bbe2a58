#pragma once
// One table ties every command identifier to what the user sees of it: menu
// text (with its mnemonic and the accelerator text shown in the menu), the
// status-bar prompt, the keys that issue it and the toolbar picture. The
// main window builds its actions, menus, toolbar and shortcuts from these
// tables in one loop each, so a text is written in exactly one place.

#include <QtGlobal>
#include <span>

#include "base/Version.h"
#include "framework/CmdState.h"

namespace skarvel {

enum CommandId : int {
    ID_SEPARATOR = 0,
    ID_JIS = 32771,
    ID_SJIS = 32772,
    ID_EUC = 32774,
    ID_INSERT_ESCAPE = 32776,
    // How the active window shows and types its bytes (five display codecs).
    ID_CODEC_LATIN1 = 32777,
    ID_CODEC_SHIFT_JIS = 32778,
    ID_CODEC_EUC_JP = 32779,
    ID_CODEC_ISO2022JP = 32780,
    ID_CODEC_UTF8 = 32781,
    ID_HEX_TO_CHAR = 32782,
    ID_HIGHBIT_SET = 32783,
    ID_HIGHBIT_CLEAR = 32784,
    ID_HIGHBIT_TOGGLE = 32785,
    ID_ROT13 = 32786,
    ID_RESELECT = 32788,
    ID_HOLD_SELECTION = 32793,
    ID_SCROLL_HORZ = 32795,
    ID_SCROLL_VERT = 32796,
    ID_ANALYSIS = 32797,
    ID_GENERAL = 32799,
    // Recovery of text whose high bits a 7-bit mail path stripped.
    ID_RECOVER_EUC = 32800,
    ID_RECOVER_SJIS = 32801,
    ID_AUTO_REPAIR = 32802,
    ID_RECOVER_STRIPPED = 32803,  // with a choice of every encoding recovery knows
    // Display encodings beyond the first five, and Auto (detect after every repair).
    ID_CODEC_AUTO = 32804,
    ID_CODEC_EUC_KR = 32805,
    ID_CODEC_GB2312 = 32806,
    ID_CODEC_BIG5 = 32807,
    ID_CODEC_KOI8R = 32808,
    ID_CODEC_WINDOWS1252 = 32809,
    ID_SET_FONT = 1004,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57608,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE2 = 57617,
    ID_FILE_MRU_FILE3 = 57618,
    ID_FILE_MRU_FILE4 = 57619,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_WINDOW_CLOSE = 57652,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_INDEX = 57666,
    ID_HELP_USING = 57667,
    ID_HELP = 57669,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
};

class CMainFrame;
class CZubView;

// A command goes to the active view when it has a view handler (and is
// disabled without an active view), else to the main window, which passes
// application and document commands on. A command with neither handler is
// shown but disabled.
struct Command {
    int id;
    const char* text;            // menu text; nullptr for commands reached only by keys
    const char* prompt;          // status-bar prompt, the string with the command's number
    const char* icon = nullptr;  // toolbar picture in the resources
    void (CMainFrame::*onFrame)(int id) = nullptr;
    CmdState (CMainFrame::*updateFrame)(int id) const = nullptr;
    void (CZubView::*onView)() = nullptr;
    CmdState (CZubView::*updateView)() const = nullptr;
    bool checkable = false;
};

// One entry of a menu, in order: a popup opens at its depth and holds the
// deeper entries that follow it; id 0 without popup text is a separator.
struct MenuEntry {
    int depth;                 // 0 = top-level popup, 1 = item in it, 2 = item in a sub-popup
    const char* popup;         // text of a popup opened here, else nullptr
    int id;                    // command, or 0 for a separator / popup
    bool bWindowList = false;  // this popup ends with the list of open windows
};

struct Accelerator {
    const char* key;  // portable key text for QKeySequence
    int id;
};

std::span<const Command> CommandTable();
const Command* FindCommand(int id);
std::span<const MenuEntry> MainMenu();      // menu 2: no document window open
std::span<const MenuEntry> DocumentMenu();  // menu 3: a document window active
std::span<const Accelerator> Accelerators();
std::span<const int> ToolbarLayout();  // 30 entries, 0 = separator
const int* IndicatorLayout();          // 4 panes, 0 = message pane

// Texts of the application itself.
inline constexpr const char* kMainTitle = "Skarvel";
inline constexpr const char* kStartupCaption = "Skarvel v" SKARVEL_VERSION;
inline constexpr const char* kIdleMessage = QT_TRANSLATE_NOOP("Commands", "For Help, press F1");
inline constexpr const char* kRecentFilePlaceholder = QT_TRANSLATE_NOOP("Commands", "Recent File");
// Status-bar panes: the caret's byte offset, or a selection's start, end and length.
inline constexpr const char* kPositionCaret = QT_TRANSLATE_NOOP("Commands", "Byte %1");
inline constexpr const char* kPositionSelection = QT_TRANSLATE_NOOP("Commands", "Bytes %1-%2 (%3)");
inline constexpr const char* kEncodingPaneTip =
    QT_TRANSLATE_NOOP("Commands", "Display encoding of the active window");

}  // namespace skarvel
