#pragma once
// The document template (one document type: document, window, view) and the
// document manager that owns it, opens files and keeps the recent-file list.

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "framework/Document.h"
#include "framework/RecentFileList.h"

namespace skarvel {

class DocManager;

// A document window: asks about unsaved changes before the last window of a
// document closes.
class DocFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit DocFrame(Document* doc);
    Document* GetDocument() const { return m_pDocument; }
    QWidget* GetView() const { return widget(); }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QPointer<Document> m_pDocument;
};

class DocTemplate : public QObject {
    Q_OBJECT
public:
    using DocFactory = std::function<Document*()>;
    using ViewFactory = std::function<QWidget*(Document*)>;

    // docName: the default title's stem; new documents are titled docName + n.
    DocTemplate(QString docName, DocFactory makeDoc, ViewFactory makeView);

    void SetMdiArea(QMdiArea* area) { m_pMdiArea = area; }
    void SetDocManager(DocManager* m) { m_pManager = m; }
    DocManager* GetDocManager() const { return m_pManager; }

    // Empty path: a new untitled document. Otherwise the file is read into a
    // new document; on failure (already reported) nothing is left behind.
    Document* OpenDocumentFile(const QString& path);
    // A further window with its own view on doc.
    DocFrame* CreateNewFrame(Document* doc);

    QList<Document*> Documents() const;
    void RemoveDocument(Document* doc);

signals:
    void FrameCreated(skarvel::DocFrame* frame);
    void DocumentAdded(skarvel::Document* doc);

private:
    void Cascade(QMdiSubWindow* frame, QMdiSubWindow* previous) const;

    QString m_strDocName;
    DocFactory m_makeDoc;
    ViewFactory m_makeView;
    QPointer<QMdiArea> m_pMdiArea;
    DocManager* m_pManager = nullptr;
    QList<QPointer<Document>> m_docs;
    int m_nUntitledCount = 0;
};

class DocManager : public QObject {
    Q_OBJECT
public:
    explicit DocManager(int recentFiles = 4);
    ~DocManager() override;

    void AddDocTemplate(DocTemplate* t);  // takes ownership
    DocTemplate* Template() const { return m_templates.empty() ? nullptr : m_templates[0].get(); }

    Document* OnFileNew();
    Document* OnFileOpen();
    // An already open document with the same file (same canonical path) has
    // its first window activated and is returned; nothing is read.
    Document* OpenDocumentFile(const QString& path);
    // The document whose file is path, if open.
    Document* FindOpenDocument(const QString& path) const;

    QList<Document*> Documents() const;
    bool SaveAllModified();
    void CloseAllDocuments();

    RecentFileList& RecentFiles() { return m_recent; }
    void AddToRecentFileList(const QString& path);

signals:
    void RecentFilesChanged();

private:
    std::vector<std::unique_ptr<DocTemplate>> m_templates;
    RecentFileList m_recent;
};

}  // namespace skarvel
