#pragma once
// The main window: document windows in an MDI area, the two menus (one while
// no document window is open, one while one is active), toolbar, status bar
// and accelerators, all built from the command table.

#include <QMainWindow>
#include <QMap>
#include <QPointer>

#include "app/Commands.h"
#include "framework/LockKeys.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QUrl;

namespace skarvel {

class CZubApp;
class CZubDoc;
class CZubView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CZubApp* app);
    ~CMainFrame() override;

    // Creates the MDI area, toolbar and status bar; false if any part failed.
    bool LoadFrame();

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    QLabel* MessagePane() const { return m_pMessagePane; }
    QLabel* Indicator(int id) const;
    // The panes left of the lock-key indicators: the active window's display
    // encoding (a click offers the others) and where its caret or selection
    // stands, in bytes.
    QToolButton* EncodingPane() const { return m_pEncodingPane; }
    QLabel* PositionPane() const { return m_pPositionPane; }
    QAction* Action(int id) const { return m_actions.value(id); }
    QMenu* WindowMenu() const { return m_pWindowMenu; }
    // True while menu 3 (document menu) is on the menu bar.
    bool ShowsDocumentMenu() const { return m_bDocumentMenu; }

    CZubView* ActiveView() const;
    CZubDoc* ActiveDocument() const;

    // Runs a command as a menu item, button or key would.
    void Execute(int id);
    // Refreshes enabled and checked states of every item and button now.
    void UpdateCommandUI();
    // Caption: "Skarvel - <title>", or "Skarvel" with no or a maximized
    // document window; rewritten only when it differs.
    void OnUpdateFrameTitle();
    // Sets the caption; only this and OnUpdateFrameTitle may change it.
    void SetCaption(const QString& caption);
    // Opens dropped files in turn, each in its own window.
    void OpenDroppedFiles(const QList<QUrl>& urls);

    // Command handlers (the id tells shared handlers which command it was).
    void OnFileNew(int);
    void OnFileOpen(int);
    void OnFileClose(int);
    void OnFileSave(int);
    void OnFileSaveAs(int);
    void OnOpenRecentFile(int id);
    void OnFilePrintSetup(int);
    void OnAppExit(int);
    void OnBarCheck(int id);
    void OnWindowNew(int);
    void OnWindowClose(int);
    void OnMDIWindowCmd(int id);
    void OnHelpIndex(int);
    void OnHelpUsing(int);
    void OnAppAbout(int);
    void OnHelp(int);
    CmdState OnUpdateNeedDoc(int) const;
    CmdState OnUpdateRecentFile(int id) const;
    CmdState OnUpdateBarCheck(int id) const;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void CreateActions();
    QList<QMenu*> BuildMenu(std::span<const MenuEntry> entries);
    void CreateToolBar();
    void CreateStatusBar();
    void SwitchMenu(bool documentMenu);
    void UpdateRecentFileMenu();
    void UpdateWindowMenu(QMenu* menu);
    void UpdateIndicators();
    void UpdatePanes();
    QMenu* EncodingMenu() const;
    void ScheduleUpdate();
    void OnSubWindowActivated(QMdiSubWindow* w);

    CZubApp* m_pApp;
    QMdiArea* m_pMdiArea = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QMap<int, QLabel*> m_indicators;
    QToolButton* m_pEncodingPane = nullptr;
    QLabel* m_pPositionPane = nullptr;
    QMap<int, QAction*> m_actions;
    QList<QMenu*> m_mainMenus;  // menu 2
    QList<QMenu*> m_docMenus;   // menu 3
    QMenu* m_pWindowMenu = nullptr;
    QList<QAction*> m_windowList;
    bool m_bDocumentMenu = false;
    bool m_bUpdatePending = false;
    bool m_bSettingCaption = false;
    QPointer<QMdiSubWindow> m_pLastActive;
    LockKeys m_lockKeys;
};

}  // namespace skarvel
