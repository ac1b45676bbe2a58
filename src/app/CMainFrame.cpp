/*
 * Builds the program's main window and routes every command through it. First a QAction is made
 * for each command-table entry, and then the two menu sets, the toolbar and the status bar are
 * assembled from those shared actions. Menu items, buttons and keys all call Execute. Execute
 * refreshes every enabled and checked state and then dispatches to a handler on the active view or
 * on this frame. Signals from the clipboard, documents, views and the recent-file list only call
 * ScheduleUpdate, which folds any burst of them into one UpdateCommandUI on the next event-loop
 * turn. SwitchMenu swaps the menu sets as document windows come and go. The caption, the lock-key
 * panes and the position and encoding panes are kept in step with the current document window.
 */
#include "app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/CZubApp.h"
#include "doc/CZubDoc.h"
#include "framework/HelpWindow.h"
#include "framework/SvgIcon.h"
#include "framework/print/Printing.h"
#include "view/CZubView.h"

namespace skarvel {

namespace {

// Caps the Window menu's list so each entry's mnemonic stays a single digit, &1 to &9.
constexpr int kMaxWindowListEntries = 9;

// The command table's texts as the user's language has them.
QString Tr(const char* text) { return QCoreApplication::translate("Commands", text); }

// Gives the text a lit lock-key pane shows; any other id yields an empty string.
const char* IndicatorText(int id) {
    switch (id) {
        case ID_INDICATOR_CAPS:
            return "CAP";
        case ID_INDICATOR_NUM:
            return "NUM";
        case ID_INDICATOR_SCRL:
            return "SCRL";
        default:
            return "";
    }
}

}  // namespace

// Only stores the application; nothing is built until LoadFrame runs.
CMainFrame::CMainFrame(CZubApp* app) : m_pApp(app) {}

CMainFrame::~CMainFrame() {
    // Removes the filter that LoadFrame installed on the application, so key events stop reaching
    // this frame while it is being destroyed.
    qApp->removeEventFilter(this);
    // Document windows go first, while the documents they show still exist.
    if (m_pMdiArea) {
        // subWindowList returns a copy of the list, so deleting windows while looping over it is
        // fine.
        for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) delete w;
    }
}

bool CMainFrame::LoadFrame() {
    setWindowTitle(QString::fromLatin1(kMainTitle));
    setWindowIcon(QIcon(QStringLiteral(":/icons/skarvel.svg")));
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("mdiArea"));
    // The Window menu also lists windows in creation order, so its numbers match the order in
    // which windows are cycled.
    m_pMdiArea->setActivationOrder(QMdiArea::CreationOrder);
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    // The order matters. Menus and the toolbar look their actions up through Action(id), which
    // returns null until CreateActions has run. The status bar's encoding button takes its popup
    // from the document menus, so those menus must be built before it.
    CreateActions();
    m_mainMenus = BuildMenu(MainMenu());
    m_docMenus = BuildMenu(DocumentMenu());
    CreateToolBar();
    CreateStatusBar();
    // The menu bar is still empty here, so SwitchMenu builds the no-document menus even though the
    // flag already says false.
    SwitchMenu(false);
    UpdateRecentFileMenu();
    connect(&m_pApp->Docs(), &DocManager::RecentFilesChanged, this,
            &CMainFrame::UpdateRecentFileMenu);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::ScheduleUpdate);
    if (DocTemplate* t = m_pApp->Docs().Template()) {
        // A document can be shown in several frames (Window New), so its signals are connected
        // with UniqueConnection. Otherwise each extra frame would add one more title and update
        // call.
        connect(t, &DocTemplate::FrameCreated, this, [this](DocFrame* f) {
            if (Document* d = f->GetDocument()) {
                connect(d, &Document::TitleChanged, this, &CMainFrame::OnUpdateFrameTitle,
                        Qt::UniqueConnection);
                connect(d, &Document::ModifiedChanged, this, &CMainFrame::ScheduleUpdate,
                        Qt::UniqueConnection);
            }
            connect(f, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::OnUpdateFrameTitle);
            if (auto* v = qobject_cast<CZubView*>(f->GetView())) {
                connect(v, &ByteTextView::selectionChanged, this, &CMainFrame::ScheduleUpdate);
                connect(v, &ByteTextView::textChanged, this, &CMainFrame::ScheduleUpdate);
                // A refused edit changed nothing; say why where the prompts appear.
                connect(v, &ByteTextView::inputRefused, this, [this](const QString& why) {
                    QApplication::beep();
                    m_pMessagePane->setText(why);
                });
            }
        });
    }
    // Lock keys can change in any window of the program.
    qApp->installEventFilter(this);
    resize(900, 640);
    // Reports success only when both the toolbar and the status bar exist.
    return m_pToolBar && statusBar();
}

void CMainFrame::CreateActions() {
    // Gathers every key bound to each command id first, because one command may have several
    // accelerators.
    QMap<int, QList<QKeySequence>> keys;
    for (const Accelerator& a : Accelerators())
        keys[a.id].append(QKeySequence(QString::fromLatin1(a.key)));
    for (const Command& c : CommandTable()) {
        auto* action = new QAction(this);
        action->setData(c.id);
        if (c.text) action->setText(Tr(c.text));
        action->setStatusTip(Tr(c.prompt));
        if (c.icon)
            action->setIcon(SvgIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(c.icon))));
        action->setCheckable(c.checkable);
        // Our accelerator table is the whole truth: no key comes from the menu text.
        action->setShortcuts(keys.value(c.id));
        action->setShortcutContext(Qt::WindowShortcut);
        // Every action starts disabled, and UpdateCommandUI is what enables it. A key therefore
        // does nothing until the first refresh.
        action->setEnabled(false);
        const int id = c.id;
        // The id is captured by value and routed through Execute, so keys and buttons pass the
        // same enabled check as menu items.
        connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
        // Adding the action to the window keeps its window-wide shortcut working even while the
        // menu that holds it is off the menu bar.
        addAction(action);
        m_actions.insert(c.id, action);
    }
}

// The entries form a flat list where depth gives nesting. stack[d] holds the most recent popup at
// depth d, and an item at depth d goes into stack[d - 1]. For example, a "&File" popup at depth 0
// followed by items at depth 1 puts those items into File. Items therefore need a depth of at
// least 1 and a popup above them.
QList<QMenu*> CMainFrame::BuildMenu(std::span<const MenuEntry> entries) {
    QList<QMenu*> top;
    QMenu* stack[3] = {};
    for (const MenuEntry& e : entries) {
        if (e.popup) {
            QMenu* m = e.depth == 0 ? new QMenu(Tr(e.popup), this)
                                    : stack[e.depth - 1]->addMenu(Tr(e.popup));
            // Each popup refreshes all command states just before it opens, so its items show
            // current enabled and checked marks.
            connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
            if (e.depth == 0) {
                top.append(m);
                // A closed menu leaves no prompt behind.
                connect(m, &QMenu::aboutToHide, this,
                        [this] { m_pMessagePane->setText(Tr(kIdleMessage)); });
                // The Window popup is found by its untranslated table text, not by its translated
                // title.
                if (QLatin1String(e.popup) == QLatin1String("&Window")) {
                    m_pWindowMenu = m;
                    connect(m, &QMenu::aboutToShow, this, [this, m] { UpdateWindowMenu(m); });
                }
            }
            stack[e.depth] = m;
            continue;
        }
        QMenu* m = stack[e.depth - 1];
        if (e.id == ID_SEPARATOR) {
            m->addSeparator();
        } else if (e.id == ID_FILE_MRU_FILE1) {
            // A single recent-file entry in the table expands into four items, which relies on the
            // four ids being consecutive.
            for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
                m->addAction(Action(id));
        } else {
            m->addAction(Action(e.id));
        }
    }
    return top;
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = new QToolBar(tr("Toolbar"), this);
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setIconSize(QSize(16, 16));
    // The toolbar's own show/hide action is hidden; the View command through OnBarCheck controls
    // the toolbar instead.
    m_pToolBar->toggleViewAction()->setVisible(false);
    for (int id : ToolbarLayout()) {
        if (id == ID_SEPARATOR)
            m_pToolBar->addSeparator();
        else
            m_pToolBar->addAction(Action(id));
    }
    // The toolbar shows pictures only; the menu texts carry mnemonics and keys.
    for (QAction* a : m_pToolBar->actions())
        if (!a->isSeparator()) a->setToolTip(a->statusTip());
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    m_pMessagePane = new QLabel(Tr(kIdleMessage), bar);
    m_pMessagePane->setObjectName(QStringLiteral("messagePane"));
    // A stretch of 1 lets the message pane take all the width the permanent panes leave.
    bar->addWidget(m_pMessagePane, 1);
    m_pEncodingPane = new QToolButton(bar);
    m_pEncodingPane->setObjectName(QStringLiteral("encodingPane"));
    m_pEncodingPane->setAutoRaise(true);
    // InstantPopup opens the encoding menu on a plain click. That menu is the same QMenu object as
    // the document menu's popup, so both show the same actions.
    m_pEncodingPane->setPopupMode(QToolButton::InstantPopup);
    m_pEncodingPane->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pEncodingPane->setFocusPolicy(Qt::NoFocus);
    m_pEncodingPane->setMenu(EncodingMenu());
    m_pEncodingPane->setToolTip(Tr(kEncodingPaneTip));
    m_pEncodingPane->setStatusTip(m_pEncodingPane->toolTip());
    bar->addPermanentWidget(m_pEncodingPane);
    m_pPositionPane = new QLabel(bar);
    m_pPositionPane->setObjectName(QStringLiteral("positionPane"));
    m_pPositionPane->setAlignment(Qt::AlignCenter);
    m_pPositionPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Wide enough for the longest selection a document can hold, so the pane
    // never jumps while the caret moves.
    m_pPositionPane->setMinimumWidth(m_pPositionPane->fontMetrics().horizontalAdvance(
                                         Tr(kPositionSelection).arg(65534).arg(65534).arg(65534)) +
                                     12);
    bar->addPermanentWidget(m_pPositionPane);
    // Entries 1 to 3 of the layout get the lock-key panes; entry 0 gets no label here.
    const int* layout = IndicatorLayout();
    for (int i = 1; i < 4; ++i) {
        auto* label = new QLabel(bar);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Each pane is sized for "SCRL", the longest indicator text, so the panes keep their width
        // whether the key is lit or not.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        bar->addPermanentWidget(label);
        m_indicators.insert(layout[i], label);
    }
    UpdateIndicators();
}

// Returns null for an id that has no pane.
QLabel* CMainFrame::Indicator(int id) const { return m_indicators.value(id); }

void CMainFrame::UpdateIndicators() {
    const LockState& s = m_lockKeys.State();
    const std::pair<int, bool> on[] = {
        {ID_INDICATOR_CAPS, s.caps}, {ID_INDICATOR_NUM, s.num}, {ID_INDICATOR_SCRL, s.scroll}};
    // A dark key empties its text but keeps the sunken pane in place.
    for (auto [id, lit] : on)
        if (QLabel* l = m_indicators.value(id))
            l->setText(lit ? QString::fromLatin1(IndicatorText(id)) : QString());
}

QMenu* CMainFrame::EncodingMenu() const {
    // The Display Encoding popup of the document menu, whatever encodings it
    // lists: the one that holds the first of them.
    QAction* first = Action(ID_CODEC_LATIN1);
    // Returns null when no document submenu holds that action; this runs only after the document
    // menus exist.
    for (QMenu* top : m_docMenus)
        for (QMenu* m : top->findChildren<QMenu*>())
            if (m->actions().contains(first)) return m;
    return nullptr;
}

void CMainFrame::UpdatePanes() {
    // The panes do not exist until CreateStatusBar has run, and refreshes can arrive before then.
    if (!m_pEncodingPane) return;
    CZubView* view = ActiveView();
    m_pEncodingPane->setVisible(view != nullptr);
    m_pPositionPane->setVisible(view != nullptr);
    if (!view) return;
    m_pEncodingPane->setText(DisplayCodecName(view->codec()));
    const Selection sel = view->selection();
    // A caret at byte 5 shows the caret text with 5. A selection from 3 to 10 shows 3, 10 and its
    // length, 7.
    const QString where =
        sel.start == sel.end
            ? Tr(kPositionCaret).arg(sel.start)
            : Tr(kPositionSelection).arg(sel.start).arg(sel.end).arg(sel.end - sel.start);
    m_pPositionPane->setText(where);
}

void CMainFrame::SwitchMenu(bool documentMenu) {
    // An already matching menu set is left alone. The empty-bar check makes the very first call
    // build the bar even though the flag starts out matching.
    if (documentMenu == m_bDocumentMenu && !menuBar()->actions().isEmpty()) return;
    m_bDocumentMenu = documentMenu;
    QMenuBar* bar = menuBar();
    // clear only takes the menus off the bar; the QMenus are children of this frame and are reused
    // on the next switch.
    bar->clear();
    for (QMenu* m : documentMenu ? m_docMenus : m_mainMenus) bar->addMenu(m);
}

void CMainFrame::UpdateRecentFileMenu() {
    RecentFileList& list = m_pApp->Docs().RecentFiles();
    const QStringList entries = list.Entries();
    const QString cwd = QDir::currentPath();
    // The loop walks the list's capacity, not its entries. For example, with one file and four
    // slots, item 1 shows the file and items 2 to 4 are hidden. With no files, item 1 shows the
    // placeholder, which OnUpdateRecentFile grays out.
    for (int i = 0; i < list.GetSize(); ++i) {
        QAction* a = Action(ID_FILE_MRU_FILE1 + i);
        if (!a) continue;
        if (i < entries.size()) {
            a->setText(list.GetDisplayName(i, cwd));
            a->setVisible(true);
        } else if (i == 0) {
            a->setText(Tr(kRecentFilePlaceholder));
            a->setVisible(true);
        } else {
            a->setVisible(false);
        }
    }
    ScheduleUpdate();
}

void CMainFrame::UpdateWindowMenu(QMenu* menu) {
    // The list is rebuilt on every opening. Deleting the previous separator and entries removes
    // them from the menu.
    qDeleteAll(m_windowList);
    m_windowList.clear();
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    m_windowList.append(menu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        if (++n > kMaxWindowListEntries) break;
        QString title = w->windowTitle();
        // Doubling each & makes a title such as "A&B" show literally instead of turning B into a
        // mnemonic.
        title.replace(u'&', QStringLiteral("&&"));
        QAction* a = menu->addAction(u'&' + QString::number(n) + u' ' + title);
        a->setCheckable(true);
        a->setChecked(w == m_pMdiArea->currentSubWindow());
        a->setStatusTip(tr("Activate this window"));
        // A QPointer makes a window that closed after the menu was built be skipped instead of
        // activated.
        connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (w) m_pMdiArea->setActiveSubWindow(w);
        });
        m_windowList.append(a);
    }
}

CZubView* CMainFrame::ActiveView() const {
    // The current window stays current while another program has the focus.
    QMdiSubWindow* w = m_pMdiArea ? m_pMdiArea->currentSubWindow() : nullptr;
    // Returns null when no window exists or its widget is not a CZubView.
    return w ? qobject_cast<CZubView*>(w->widget()) : nullptr;
}

CZubDoc* CMainFrame::ActiveDocument() const {
    CZubView* v = ActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CMainFrame::Execute(int id) {
    const Command* c = FindCommand(id);
    // Unknown ids are ignored.
    if (!c) return;
    // Commands run only when their item would be enabled now, whatever issued them.
    UpdateCommandUI();
    // For example, a Save key pressed with no document open finds the action disabled and does
    // nothing.
    if (QAction* a = Action(id); a && !a->isEnabled()) return;
    if (c->onView) {
        // A view command with no active view does nothing. Frame handlers get the id so that
        // shared ones (recent files, window arranging, bar toggles) know which command ran.
        if (CZubView* v = ActiveView()) (v->*(c->onView))();
    } else if (c->onFrame) {
        (this->*(c->onFrame))(id);
    }
    // The command may have changed what is enabled, so a refresh follows.
    ScheduleUpdate();
}

void CMainFrame::UpdateCommandUI() {
    // The flag is cleared first, so a deferred refresh already queued finds nothing left to do.
    m_bUpdatePending = false;
    CZubView* view = ActiveView();
    for (const Command& c : CommandTable()) {
        QAction* a = Action(c.id);
        if (!a) continue;
        CmdState s{false, false};
        if (c.onView) {
            // View commands stay disabled with no active view. A command without an update
            // function gets a default CmdState.
            if (view) s = c.updateView ? (view->*(c.updateView))() : CmdState{};
        } else if (c.onFrame) {
            s = c.updateFrame ? (this->*(c.updateFrame))(c.id) : CmdState{};
        }
        a->setEnabled(s.enabled);
        // Only checkable actions take the checked state.
        if (c.checkable) a->setChecked(s.checked);
    }
    UpdatePanes();
}

void CMainFrame::ScheduleUpdate() {
    // Any number of calls before the next event-loop turn end up in a single UpdateCommandUI.
    if (m_bUpdatePending) return;
    m_bUpdatePending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_bUpdatePending) UpdateCommandUI();
    });
}

void CMainFrame::OnSubWindowActivated(QMdiSubWindow* w) {
    // Qt reports no active window while the main window itself is inactive;
    // the document window is still the current one then.
    if (!w) w = m_pMdiArea->currentSubWindow();
    // Menu 3 stays while any document window remains; menu 2 when the last closes.
    SwitchMenu(w != nullptr || !m_pMdiArea->subWindowList().isEmpty());
    // Only a change of the current window rewrites the caption; titles otherwise follow
    // TitleChanged and windowStateChanged.
    if (w != m_pLastActive) {
        m_pLastActive = w;
        OnUpdateFrameTitle();
    }
    ScheduleUpdate();
}

void CMainFrame::OnUpdateFrameTitle() {
    QMdiSubWindow* w = m_pMdiArea->currentSubWindow();
    QString title = QString::fromLatin1(kMainTitle);
    CZubDoc* doc = ActiveDocument();
    if (doc && w && !w->isMaximized()) title += QStringLiteral(" - ") + doc->GetTitle();
    // Writing only on a difference ends the loop with event(), which queues this method after
    // every caption change made outside SetCaption.
    if (windowTitle() != title) SetCaption(title);
}

void CMainFrame::SetCaption(const QString& caption) {
    // The flag marks this change as the frame's own, so event() does not queue another title
    // update for it.
    m_bSettingCaption = true;
    setWindowTitle(caption);
    m_bSettingCaption = false;
}

void CMainFrame::OpenDroppedFiles(const QList<QUrl>& urls) {
    // Brings the program forward before opening. URLs that are not local files are skipped.
    activateWindow();
    for (const QUrl& url : urls)
        if (url.isLocalFile()) m_pApp->OpenDocumentFile(url.toLocalFile());
}

bool CMainFrame::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        if (m_pMessagePane) m_pMessagePane->setText(tip.isEmpty() ? Tr(kIdleMessage) : tip);
        // The tip is consumed so QMainWindow does not put it in the status bar as a temporary
        // message, which would cover the panes.
        return true;
    }
    if (e->type() == QEvent::WindowTitleChange && !m_bSettingCaption && m_pMdiArea) {
        // Qt writes its own caption while a document window is maximized;
        // ours says "Skarvel" then.
        QMetaObject::invokeMethod(this, &CMainFrame::OnUpdateFrameTitle, Qt::QueuedConnection);
    }
    if (e->type() == QEvent::WindowActivate) {
        // The lock keys may have changed while another program had the focus.
        m_lockKeys.Refresh();
        UpdateIndicators();
    }
    return QMainWindow::event(e);
}

bool CMainFrame::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        // Each key event reaches the filter once per widget it passes; only
        // the one for a window counts.
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
            m_lockKeys.OnKey(*static_cast<QKeyEvent*>(e));
            UpdateIndicators();
        }
    }
    // Key events are only observed, never consumed.
    return QMainWindow::eventFilter(o, e);
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // If the user cancels a save prompt, the close is refused and the program keeps running.
    if (!m_pApp->SaveAllModified()) {
        e->ignore();
        return;
    }
    m_pApp->Docs().CloseAllDocuments();
    // Closing the documents comes first; ExitInstance then writes the settings.
    m_pApp->ExitInstance();
    e->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
    const QMimeData* mime = e->mimeData();
    if (mime->hasUrls()) {
        for (const QUrl& url : mime->urls()) {
            // The drag is accepted if at least one URL is a local file, so a drag holding only
            // remote URLs is refused.
            if (url.isLocalFile()) {
                e->acceptProposedAction();
                return;
            }
        }
    }
    e->ignore();
}

void CMainFrame::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    // Any non-local URLs in the drop are skipped by OpenDroppedFiles.
    OpenDroppedFiles(e->mimeData()->urls());
}

// ---- command handlers ----

void CMainFrame::OnFileNew(int) { m_pApp->OnFileNew(); }
void CMainFrame::OnFileOpen(int) { m_pApp->OnFileOpen(); }

void CMainFrame::OnFileClose(int) {
    CZubDoc* doc = ActiveDocument();
    // If saving is cancelled, the document stays open.
    if (doc && doc->SaveModified()) doc->OnCloseDocument();
}

void CMainFrame::OnFileSave(int) {
    if (CZubDoc* doc = ActiveDocument()) doc->DoFileSave();
}

void CMainFrame::OnFileSaveAs(int) {
    if (CZubDoc* doc = ActiveDocument()) doc->DoSave(QString());
}

void CMainFrame::OnOpenRecentFile(int id) {
    // The id maps to a list index: ID_FILE_MRU_FILE3 reads entry 2.
    const QString path = m_pApp->Docs().RecentFiles()[id - ID_FILE_MRU_FILE1];
    // The entry stays on the list even when the file cannot be opened.
    if (!path.isEmpty()) m_pApp->OpenDocumentFile(path);
}

void CMainFrame::OnAppExit(int) { close(); }

void CMainFrame::OnFilePrintSetup(int) { PrintSetup(this, m_pApp->Printer()); }

void CMainFrame::OnBarCheck(int id) {
    // Any id other than the toolbar's means the status bar; setVisible(isHidden()) flips whichever
    // bar it is.
    QWidget* bar = id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(m_pToolBar) : statusBar();
    bar->setVisible(bar->isHidden());
}

void CMainFrame::OnWindowNew(int) {
    CZubDoc* doc = ActiveDocument();
    if (!doc || !doc->GetDocTemplate()) return;
    // The new frame shows the same document; FrameCreated wires its signals up.
    if (DocFrame* f = doc->GetDocTemplate()->CreateNewFrame(doc)) {
        f->show();
        m_pMdiArea->setActiveSubWindow(f);
    }
}

// Only this window goes; the document asks to be saved when it was its last.
void CMainFrame::OnWindowClose(int) {
    if (QMdiSubWindow* w = m_pMdiArea->currentSubWindow()) w->close();
}

void CMainFrame::OnMDIWindowCmd(int id) {
    switch (id) {
        case ID_WINDOW_CASCADE:
            // Only the three ids below are handled; any other id does nothing.
            m_pMdiArea->cascadeSubWindows();
            break;
        case ID_WINDOW_TILE_HORZ:
            m_pMdiArea->tileSubWindows();
            break;
        case ID_WINDOW_ARRANGE: {
            // Minimized windows line up along the bottom edge.
            int x = 0;
            const int bottom = m_pMdiArea->viewport()->height();
            // Minimized windows are placed from left to right in creation order. For example, two
            // of width 160 land at x 0 and 160. Windows that are not minimized do not move.
            for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
                if (!w->isMinimized()) continue;
                w->move(x, bottom - w->height());
                x += w->width();
            }
            break;
        }
        default:
            break;
    }
}

void CMainFrame::OnHelpIndex(int) { HelpWindow::Show(HelpWindow::kContents); }
void CMainFrame::OnHelpUsing(int) { HelpWindow::Show(HelpWindow::kUsingHelp); }
void CMainFrame::OnAppAbout(int) { m_pApp->OnAppAbout(); }

void CMainFrame::OnHelp(int) {
    // With a document window active the command reaches the application
    // first, which opens the contents; otherwise help on the main window.
    if (ActiveView())
        m_pApp->OnAppHelp();
    else
        HelpWindow::Show(HelpWindow::kMainWindow);
}

// Enabled while a document window is current; never checked.
CmdState CMainFrame::OnUpdateNeedDoc(int) const { return {ActiveDocument() != nullptr, false}; }

CmdState CMainFrame::OnUpdateRecentFile(int id) const {
    // The placeholder "Recent File" is grayed while the list is empty.
    return {!m_pApp->Docs().RecentFiles()[id - ID_FILE_MRU_FILE1].isEmpty(), false};
}

CmdState CMainFrame::OnUpdateBarCheck(int id) const {
    const QWidget* bar =
        id == ID_VIEW_TOOLBAR ? static_cast<const QWidget*>(m_pToolBar) : statusBar();
    // Always enabled; checked while the bar is shown.
    return {true, bar && !bar->isHidden()};
}

}  // namespace skarvel
