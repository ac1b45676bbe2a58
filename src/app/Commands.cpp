/*
 * Holds the program's fixed command data in static arrays and hands it out through small accessor
 * functions. The arrays are: one table of commands with their texts, prompts, icons and
 * member-function handlers, two menu layouts, the key bindings, the toolbar order and the
 * status-bar panes. The layouts, keys and toolbar name commands only by id, so a reader turns each
 * id back into its table entry with FindCommand. All of the arrays are constant and live for the
 * whole run, and no function here changes them.
 */
#include "app/Commands.h"

#include "app/CMainFrame.h"
#include "view/CZubView.h"

namespace skarvel {

namespace {

// The message map of the whole program: what each command is called, what
// the status bar says of it, and who carries it out.
// One command per entry reads better than one field per line.
// clang-format off
using F = CMainFrame;
using V = CZubView;
// Designated initializers must name Command's members in declaration order (id, text, prompt,
// icon, onFrame, updateFrame, onView, updateView, checkable), so an entry that names them in
// another order will not compile. Members left out take the struct's defaults. The four
// recent-file entries share one prompt and the same handlers; a frame handler receives the id,
// which is what tells them apart. Only the first of the four has a text, and that text is a
// placeholder. Ids must be unique here, since FindCommand returns the first match.
const Command kCommands[] = {
    // File
    {.id = ID_FILE_NEW, .text = "&New\tCtrl+N", .prompt = "Create a new document",
     .icon = "new", .onFrame = &F::OnFileNew},
    {.id = ID_FILE_OPEN, .text = "&Open...\tCtrl+O", .prompt = "Open an existing document",
     .icon = "open", .onFrame = &F::OnFileOpen},
    {.id = ID_FILE_CLOSE, .text = "&Close", .prompt = "Close the active document",
     .onFrame = &F::OnFileClose, .updateFrame = &F::OnUpdateNeedDoc},
    {.id = ID_FILE_SAVE, .text = "&Save\tCtrl+S", .prompt = "Save the active document",
     .icon = "save", .onFrame = &F::OnFileSave, .updateFrame = &F::OnUpdateNeedDoc},
    {.id = ID_FILE_SAVE_AS, .text = "Save &As...",
     .prompt = "Save the active document with a new name", .onFrame = &F::OnFileSaveAs,
     .updateFrame = &F::OnUpdateNeedDoc},
    {.id = ID_FILE_PRINT, .text = "&Print...\tCtrl+P", .prompt = "Print the active document",
     .icon = "print", .onView = &V::OnFilePrint},
    {.id = ID_FILE_PRINT_PREVIEW, .text = "Print Pre&view", .prompt = "Display full pages",
     .onView = &V::OnFilePrintPreview},
    {.id = ID_FILE_PRINT_SETUP, .text = "P&rint Setup...",
     .prompt = "Change the printer and printing options", .onFrame = &F::OnFilePrintSetup},
    {.id = ID_FILE_MRU_FILE1, .text = kRecentFilePlaceholder, .prompt = "Open this document",
     .onFrame = &F::OnOpenRecentFile, .updateFrame = &F::OnUpdateRecentFile},
    {.id = ID_FILE_MRU_FILE2, .text = nullptr, .prompt = "Open this document",
     .onFrame = &F::OnOpenRecentFile, .updateFrame = &F::OnUpdateRecentFile},
    {.id = ID_FILE_MRU_FILE3, .text = nullptr, .prompt = "Open this document",
     .onFrame = &F::OnOpenRecentFile, .updateFrame = &F::OnUpdateRecentFile},
    {.id = ID_FILE_MRU_FILE4, .text = nullptr, .prompt = "Open this document",
     .onFrame = &F::OnOpenRecentFile, .updateFrame = &F::OnUpdateRecentFile},
    {.id = ID_APP_EXIT, .text = "E&xit", .prompt = "Quit the application; prompts to save documents",
     .onFrame = &F::OnAppExit},
    // Edit
    {.id = ID_EDIT_CUT, .text = "Cu&t\tCtrl+X",
     .prompt = "Cut the selection and put it on the Clipboard", .icon = "cut",
     .onView = &V::OnEditCut, .updateView = &V::OnUpdateNeedSel},
    {.id = ID_EDIT_COPY, .text = "&Copy\tCtrl+C",
     .prompt = "Copy the selection and put it on the Clipboard", .icon = "copy",
     .onView = &V::OnEditCopy, .updateView = &V::OnUpdateNeedSel},
    {.id = ID_EDIT_PASTE, .text = "&Paste\tCtrl+V", .prompt = "Insert Clipboard contents",
     .icon = "paste", .onView = &V::OnEditPaste, .updateView = &V::OnUpdateEditPaste},
    {.id = ID_EDIT_SELECT_ALL, .text = "&Select All\tCtrl+A",
     .prompt = "Select the entire document", .onView = &V::OnEditSelectAll,
     .updateView = &V::OnUpdateNeedText},
    {.id = ID_RESELECT, .text = "R&eselect\tCtrl+R",
     .prompt = "Reselect selection for accurate display of multibyte fonts during selection "},
    {.id = ID_EDIT_FIND, .text = "&Find...", .prompt = "Find the specified text"},
    {.id = ID_EDIT_REPLACE, .text = "&Replace...",
     .prompt = "Replace specific text with different text"},
    {.id = ID_EDIT_UNDO, .text = nullptr, .prompt = "Undo the last edit (not repair) action",
     .onView = &V::OnEditUndo, .updateView = &V::OnUpdateEditUndo},
    // Options
    {.id = ID_VIEW_TOOLBAR, .text = "&Toolbar", .prompt = "Show or hide the toolbar",
     .onFrame = &F::OnBarCheck, .updateFrame = &F::OnUpdateBarCheck, .checkable = true},
    {.id = ID_VIEW_STATUS_BAR, .text = "&Status Bar", .prompt = "Show or hide the status bar",
     .onFrame = &F::OnBarCheck, .updateFrame = &F::OnUpdateBarCheck, .checkable = true},
    {.id = ID_HOLD_SELECTION, .text = "&Hold selection",
     .prompt = "Keep selected text highlighted after operation on selected text",
     .checkable = true},
    {.id = ID_SET_FONT, .text = "Set &Font...", .prompt = "Choose the font for display and printing",
     .icon = "font"},
    {.id = ID_SCROLL_HORZ, .text = "&Horizontal", .prompt = "Show or remove the horizontal scrollbar",
     .checkable = true},
    {.id = ID_SCROLL_VERT, .text = "&Vertical", .prompt = "Show or remove the vertical scrollbar",
     .checkable = true},
    // Repair
    {.id = ID_ANALYSIS, .text = "&Analysis...",
     .prompt = "Analyse the document or selection for possible types of damage",
     .icon = "analysis", .onView = &V::OnRepairAnalysis, .updateView = &V::OnUpdateNeedText},
    {.id = ID_GENERAL, .text = "&General...",
     .prompt = "General repair tool for one, two and three byte encoding schemes",
     .icon = "general", .onView = &V::OnRepairGeneral, .updateView = &V::OnUpdateNeedText},
    {.id = ID_HEX_TO_CHAR, .text = "&Hex to char",
     .prompt = "Repair characters converted to hex format", .icon = "hex"},
    {.id = ID_JIS, .text = "&JIS", .prompt = "Repair JIS encoded text", .icon = "jis"},
    {.id = ID_SJIS, .text = "&S-JIS...", .prompt = "Repair S-JIS encoded text", .icon = "sjis",
     .onView = &V::OnRepairSjis, .updateView = &V::OnUpdateNeedText},
    {.id = ID_EUC, .text = "&EUC...", .prompt = "Repair EUC encoded text", .icon = "euc",
     .onView = &V::OnRepairEuc, .updateView = &V::OnUpdateNeedText},
    {.id = ID_HIGHBIT_SET, .text = "&Set",
     .prompt = "Set the high bit of every character in selection", .icon = "bit1"},
    {.id = ID_HIGHBIT_CLEAR, .text = "&Clear",
     .prompt = "Clear the high bit of every character in selection", .icon = "bit0"},
    {.id = ID_HIGHBIT_TOGGLE, .text = "&Toggle",
     .prompt = "Toggle the high bit of every character in selection", .icon = "bittoggle"},
    {.id = ID_INSERT_ESCAPE, .text = "&Escape", .prompt = "Insert an escape character",
     .icon = "esc"},
    {.id = ID_ROT13, .text = "ROT13", .prompt = "Encode/decode ROT13", .icon = "rot13"},
    // Window
    {.id = ID_WINDOW_NEW, .text = "&New Window",
     .prompt = "Open another window for the active document", .onFrame = &F::OnWindowNew,
     .updateFrame = &F::OnUpdateNeedDoc},
    {.id = ID_WINDOW_CASCADE, .text = "&Cascade", .prompt = "Arrange windows so they overlap",
     .onFrame = &F::OnMDIWindowCmd, .updateFrame = &F::OnUpdateNeedDoc},
    {.id = ID_WINDOW_TILE_HORZ, .text = "&Tile",
     .prompt = "Arrange windows as non-overlapping tiles", .onFrame = &F::OnMDIWindowCmd,
     .updateFrame = &F::OnUpdateNeedDoc},
    {.id = ID_WINDOW_ARRANGE, .text = "&Arrange Icons",
     .prompt = "Arrange icons at the bottom of the window", .onFrame = &F::OnMDIWindowCmd,
     .updateFrame = &F::OnUpdateNeedDoc},
    // No handler: document windows are never split, so these keys do nothing.
    {.id = ID_NEXT_PANE, .text = nullptr, .prompt = "Switch to the next window pane"},
    {.id = ID_PREV_PANE, .text = nullptr, .prompt = "Switch back to the previous window pane"},
    // Help
    {.id = ID_HELP_INDEX, .text = "&Contents", .prompt = "List Help topics", .icon = "help",
     .onFrame = &F::OnHelpIndex},
    {.id = ID_HELP_USING, .text = "&Using Help",
     .prompt = "Display instructions about how to use help", .onFrame = &F::OnHelpUsing},
    {.id = ID_APP_ABOUT, .text = "&About...",
     .prompt = "Display program information, version number and copyright",
     .onFrame = &F::OnAppAbout},
    {.id = ID_HELP, .text = nullptr, .prompt = "Display help for current task or command",
     .onFrame = &F::OnHelp},
};

// Of the File commands it keeps New, Open, Print Setup, the recent files and Exit, and it has no
// Edit, Options, Repair or Window popup. The two bar toggles, which the document menu puts under
// Options, sit here under View.
constexpr MenuEntry kMainMenu[] = {
    {0, "&File", 0},
    {1, nullptr, ID_FILE_NEW},
    {1, nullptr, ID_FILE_OPEN},
    {1, nullptr, 0},
    {1, nullptr, ID_FILE_PRINT_SETUP},
    {1, nullptr, 0},
    {1, nullptr, ID_FILE_MRU_FILE1},
    {1, nullptr, 0},
    {1, nullptr, ID_APP_EXIT},
    {0, "&View", 0},
    {1, nullptr, ID_VIEW_TOOLBAR},
    {1, nullptr, ID_VIEW_STATUS_BAR},
    {0, "&Help", 0},
    {1, nullptr, ID_HELP_INDEX},
    {1, nullptr, ID_HELP_USING},
    {1, nullptr, 0},
    {1, nullptr, ID_APP_ABOUT},
};

// Depth 2 marks sub-popups: {1, "Scrollbars", 0} opens one inside Options that takes the two
// scroll entries after it, and the next depth-0 entry closes both levels. Under the top-level
// Repair, Analysis stays at depth 1 while a sub-popup of the same name holds the encoding repairs;
// High bit, Insert and Encryption each open a sub-popup of their own. Undo has no entry in this
// menu, so only its keys reach it.
constexpr MenuEntry kDocumentMenu[] = {
    {0, "&File", 0},
    {1, nullptr, ID_FILE_NEW},
    {1, nullptr, ID_FILE_OPEN},
    {1, nullptr, ID_FILE_CLOSE},
    {1, nullptr, ID_FILE_SAVE},
    {1, nullptr, ID_FILE_SAVE_AS},
    {1, nullptr, 0},
    {1, nullptr, ID_FILE_PRINT},
    {1, nullptr, ID_FILE_PRINT_PREVIEW},
    {1, nullptr, ID_FILE_PRINT_SETUP},
    {1, nullptr, 0},
    {1, nullptr, ID_FILE_MRU_FILE1},
    {1, nullptr, 0},
    {1, nullptr, ID_APP_EXIT},
    {0, "&Edit", 0},
    {1, nullptr, ID_EDIT_CUT},
    {1, nullptr, ID_EDIT_COPY},
    {1, nullptr, ID_EDIT_PASTE},
    {1, nullptr, 0},
    {1, nullptr, ID_EDIT_SELECT_ALL},
    {1, nullptr, ID_RESELECT},
    {1, nullptr, 0},
    {1, nullptr, ID_EDIT_FIND},
    {1, nullptr, ID_EDIT_REPLACE},
    {0, "&Options", 0},
    {1, nullptr, ID_VIEW_TOOLBAR},
    {1, nullptr, ID_VIEW_STATUS_BAR},
    {1, nullptr, 0},
    {1, nullptr, ID_HOLD_SELECTION},
    {1, nullptr, 0},
    {1, nullptr, ID_SET_FONT},
    {1, "Scrollbars", 0},
    {2, nullptr, ID_SCROLL_HORZ},
    {2, nullptr, ID_SCROLL_VERT},
    {0, "&Repair", 0},
    {1, nullptr, ID_ANALYSIS},
    {1, nullptr, 0},
    {1, "&Repair", 0},
    {2, nullptr, ID_GENERAL},
    {2, nullptr, 0},
    {2, nullptr, ID_HEX_TO_CHAR},
    {2, nullptr, 0},
    {2, nullptr, ID_JIS},
    {2, nullptr, ID_SJIS},
    {2, nullptr, ID_EUC},
    {1, nullptr, 0},
    {1, "&High bit", 0},
    {2, nullptr, ID_HIGHBIT_SET},
    {2, nullptr, ID_HIGHBIT_CLEAR},
    {2, nullptr, ID_HIGHBIT_TOGGLE},
    {1, "&Insert", 0},
    {2, nullptr, ID_INSERT_ESCAPE},
    {1, "&Encryption", 0},
    {2, nullptr, ID_ROT13},
    {0, "&Window", 0},
    {1, nullptr, ID_WINDOW_NEW},
    {1, nullptr, ID_WINDOW_CASCADE},
    {1, nullptr, ID_WINDOW_TILE_HORZ},
    {1, nullptr, ID_WINDOW_ARRANGE},
    {0, "&Help", 0},
    {1, nullptr, ID_HELP_INDEX},
    {1, nullptr, ID_HELP_USING},
    {1, nullptr, 0},
    {1, nullptr, ID_APP_ABOUT},
};

// Several keys may map to one id: Ctrl+C and Ctrl+Ins both copy, Shift+Ins pastes like Ctrl+V, and
// Shift+Del cuts. Undo and Help have no menu text and appear in neither menu layout, so Ctrl+Z,
// Alt+Backspace and F1 are the only ways to issue them.
constexpr Accelerator kAccelerators[] = {
    {"Ctrl+A", ID_EDIT_SELECT_ALL}, {"Ctrl+C", ID_EDIT_COPY},
    {"Ctrl+Ins", ID_EDIT_COPY},     {"Ctrl+N", ID_FILE_NEW},
    {"Ctrl+O", ID_FILE_OPEN},       {"Ctrl+P", ID_FILE_PRINT},
    {"Ctrl+R", ID_RESELECT},        {"Ctrl+S", ID_FILE_SAVE},
    {"Ctrl+V", ID_EDIT_PASTE},      {"Shift+Ins", ID_EDIT_PASTE},
    {"Shift+Del", ID_EDIT_CUT},     {"Ctrl+Z", ID_EDIT_UNDO},
    {"Alt+Backspace", ID_EDIT_UNDO}, {"F1", ID_HELP},
    {"F6", ID_NEXT_PANE},           {"Ctrl+Tab", ID_NEXT_PANE},
    {"Shift+F6", ID_PREV_PANE},     {"Ctrl+Shift+Tab", ID_PREV_PANE},
};

// Toolbar order from left to right; each 0 ends a group with a separator. Every id here has an
// icon in its command entry. The repair buttons run General, JIS, S-JIS, EUC and Hex to char,
// which is not the Repair menu's order.
constexpr int kToolbar[] = {
    ID_FILE_NEW,       ID_FILE_OPEN,   ID_FILE_SAVE,    0,
    ID_FILE_PRINT,     0,              ID_EDIT_CUT,     ID_EDIT_COPY,
    ID_EDIT_PASTE,     0,              ID_SET_FONT,     0,
    ID_ANALYSIS,       0,              ID_GENERAL,      ID_JIS,
    ID_SJIS,           ID_EUC,         ID_HEX_TO_CHAR,  0,
    ID_HIGHBIT_SET,    ID_HIGHBIT_CLEAR, ID_HIGHBIT_TOGGLE, 0,
    ID_INSERT_ESCAPE,  0,              ID_ROT13,        0,
    ID_HELP_INDEX,
};

// clang-format on
constexpr int kIndicators[] = {0, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

}  // namespace

// The spans and the pointer handed out here and below refer to static arrays, so callers may keep
// them for the whole run.
std::span<const Command> CommandTable() { return kCommands; }

// Linear scan in table order. It returns nullptr for any id without an entry, including 0, the
// separator id, so a caller must check the result before use.
const Command* FindCommand(int id) {
    for (const Command& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

std::span<const MenuEntry> MainMenu() { return kMainMenu; }
std::span<const MenuEntry> DocumentMenu() { return kDocumentMenu; }
std::span<const Accelerator> Accelerators() { return kAccelerators; }
std::span<const int> ToolbarLayout() { return kToolbar; }
// A bare pointer with no length and no end marker: callers must rely on the array's fixed size.
const int* IndicatorLayout() { return kIndicators; }

}  // namespace skarvel
