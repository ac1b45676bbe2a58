#include "framework/DocTemplate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QProxyStyle>
#include <QStyle>

#include "doc/Messages.h"
#include "framework/Document.h"
#include "framework/Prompt.h"

namespace skarvel {

namespace {
// A maximized document window keeps its own title bar. Merged into the menu
// bar, Qt would also rewrite the main window's caption as "main - [child]",
// where ours must read just the program's title then.
class FrameStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_Workspace_FillSpaceOnMaximize) return 1;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

QStyle* TheFrameStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new FrameStyle;
        style->setParent(qApp);
    }
    return style;
}
}  // namespace

DocFrame::DocFrame(Document* doc) : m_pDocument(doc) {
    setAttribute(Qt::WA_DeleteOnClose);
    setStyle(TheFrameStyle());
    // The window menu's Close would claim Ctrl+W and Ctrl+F4 in every window
    // at once, and Qt then runs neither: the main window's key table closes
    // the active window instead.
    if (QMenu* menu = systemMenu())
        for (QAction* a : menu->actions()) a->setShortcuts({});
}

void DocFrame::closeEvent(QCloseEvent* e) {
    // Only the last window of a document asks; closing one of several loses nothing.
    if (m_pDocument && !m_pDocument->IsClosing() && m_pDocument->Views().size() <= 1 &&
        !m_pDocument->SaveModified()) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
    // The window is gone for the document now, not when Qt deletes it later.
    if (e->isAccepted() && m_pDocument) m_pDocument->RemoveView(widget());
}

DocTemplate::DocTemplate(QString docName, DocFactory makeDoc, ViewFactory makeView)
    : m_strDocName(std::move(docName)),
      m_makeDoc(std::move(makeDoc)),
      m_makeView(std::move(makeView)) {}

QList<Document*> DocTemplate::Documents() const {
    QList<Document*> out;
    for (const auto& d : m_docs)
        if (d && !d->IsClosing()) out.append(d.data());
    return out;
}

void DocTemplate::RemoveDocument(Document* doc) {
    m_docs.removeIf([doc](const QPointer<Document>& p) { return p.isNull() || p == doc; });
}

DocFrame* DocTemplate::CreateNewFrame(Document* doc) {
    if (!m_pMdiArea) return nullptr;
    auto* frame = new DocFrame(doc);
    QWidget* view = m_makeView(doc);
    frame->setWidget(view);
    doc->AddView(view);
    QMdiSubWindow* previous = m_pMdiArea->currentSubWindow();
    m_pMdiArea->addSubWindow(frame);
    Cascade(frame, previous);
    emit FrameCreated(frame);
    return frame;
}

void DocTemplate::Cascade(QMdiSubWindow* frame, QMdiSubWindow* previous) const {
    // Each new window stands one title bar down and right of the current one,
    // so none hides another whole; back to the top-left corner when it would
    // reach past the area's edge.
    if (!previous || previous->isMaximized() || previous->isMinimized()) {
        if (!previous) frame->move(0, 0);
        return;
    }
    const QSize area = m_pMdiArea->viewport()->size();
    const int step = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame) + 4;
    const QSize size = previous->size().boundedTo(area);
    QPoint at = previous->pos() + QPoint(step, step);
    if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
        at = QPoint(0, 0);
    frame->setGeometry(QRect(at, size));
}

Document* DocTemplate::OpenDocumentFile(const QString& path) {
    Document* doc = m_makeDoc();
    doc->SetDocTemplate(this);
    m_docs.append(doc);
    if (path.isEmpty()) {
        // The number counts only documents made by New that came into being.
        doc->SetTitle(m_strDocName + QString::number(m_nUntitledCount + 1));
        if (!doc->OnNewDocument()) {
            RemoveDocument(doc);
            delete doc;
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        // Read before any window exists, so a failed open never flashes one.
        if (!doc->OnOpenDocument(path)) {
            RemoveDocument(doc);
            delete doc;
            return nullptr;
        }
        doc->SetPathName(path);
    }
    emit DocumentAdded(doc);
    DocFrame* frame = CreateNewFrame(doc);
    if (frame) {
        frame->show();
        if (m_pMdiArea) m_pMdiArea->setActiveSubWindow(frame);
        if (QWidget* v = frame->GetView()) v->setFocus();
    }
    return doc;
}

DocManager::DocManager(int recentFiles)
    : m_recent(QStringLiteral("Recent File List"), QStringLiteral("File%1"), recentFiles) {}

DocManager::~DocManager() = default;

void DocManager::AddDocTemplate(DocTemplate* t) {
    t->SetDocManager(this);
    m_templates.emplace_back(t);
}

QList<Document*> DocManager::Documents() const {
    QList<Document*> out;
    for (const auto& t : m_templates) out += t->Documents();
    return out;
}

Document* DocManager::OnFileNew() {
    return Template() ? Template()->OpenDocumentFile({}) : nullptr;
}

Document* DocManager::OnFileOpen() {
    const QString path = GetPrompter().GetOpenFileName(MainWindow(), Text(MessageId::FileOpenTitle),
                                                       Text(MessageId::AllFilesFilter));
    if (path.isEmpty()) return nullptr;
    return OpenDocumentFile(path);
}

namespace {
QString SameFileKey(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}
}  // namespace

Document* DocManager::FindOpenDocument(const QString& path) const {
    const QString key = SameFileKey(path);
    for (Document* d : Documents())
        if (!d->GetPathName().isEmpty() && SameFileKey(d->GetPathName()) == key) return d;
    return nullptr;
}

Document* DocManager::OpenDocumentFile(const QString& path) {
    if (Document* open = FindOpenDocument(path)) {
        const QList<QWidget*> views = open->Views();
        if (!views.isEmpty()) {
            if (QMdiSubWindow* f = Document::FrameOf(views.first())) {
                if (QMdiArea* area = f->mdiArea()) area->setActiveSubWindow(f);
                views.first()->setFocus();
            }
        }
        return open;
    }
    return Template() ? Template()->OpenDocumentFile(path) : nullptr;
}

bool DocManager::SaveAllModified() {
    for (Document* d : Documents())
        if (!d->SaveModified()) return false;
    return true;
}

void DocManager::CloseAllDocuments() {
    for (Document* d : Documents()) d->OnCloseDocument();
}

void DocManager::AddToRecentFileList(const QString& path) {
    m_recent.Add(path);
    emit RecentFilesChanged();
}

}  // namespace skarvel
