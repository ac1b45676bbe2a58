/*
 * Keeps a document's path, title, modified flag and views, and drives its lifetime. The template
 * calls OnNewDocument or OnOpenDocument, and each window registers its view with AddView. When the
 * last view goes, RemoveView calls OnCloseDocument, which closes the remaining frames, leaves the
 * template and deletes the document later; m_bClosing, set there, stops those windows from asking
 * again. Saving runs SaveModified, DoFileSave, DoSave, OnSaveDocument and the derived
 * WriteDocument, and only a successful write clears the flag and adopts the new path.
 */
#include "framework/Document.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QWidget>

#include "doc/DocNames.h"
#include "doc/Messages.h"
#include "framework/DocTemplate.h"
#include "framework/Prompt.h"

namespace skarvel {

QString Text(MessageId id) {
    // The table's texts are whole literals, so the view's data ends in a NUL.
    return QCoreApplication::translate("Messages", MessageText(id).data());
}

Document::Document() = default;
Document::~Document() = default;

void Document::SetTitle(const QString& title) {
    if (m_strTitle == title) return;
    m_strTitle = title;
    UpdateFrameCounts();
    emit TitleChanged();
}

void Document::SetPathName(const QString& path, bool bAddToMRU) {
    const QFileInfo info(path);
    // For "/a/b/notes.txt" the path stays as given and the title becomes "notes.txt"; a relative
    // path is made absolute first.
    m_strPathName = info.absoluteFilePath();
    SetTitle(info.fileName());
    if (bAddToMRU && m_pTemplate && m_pTemplate->GetDocManager())
        m_pTemplate->GetDocManager()->AddToRecentFileList(m_strPathName);
}

void Document::SetModifiedFlag(bool bModified) {
    if (m_bModified == bModified) return;
    m_bModified = bModified;
    emit ModifiedChanged(bModified);
}

QList<QWidget*> Document::Views() const {
    QList<QWidget*> out;
    for (const auto& v : m_views)
        if (v) out.append(v.data());
    return out;
}

void Document::AddView(QWidget* view) {
    m_views.append(view);
    // A view going away for any reason leaves the list at once; the last one
    // takes the document with it.
    connect(view, &QObject::destroyed, this, [this] { RemoveView(nullptr); });
    UpdateFrameCounts();
}

void Document::RemoveView(QWidget* view) {
    // Drops the given view and every entry whose widget is already gone, so a null argument only
    // prunes dead entries.
    m_views.removeIf([view](const QPointer<QWidget>& p) { return p.isNull() || p == view; });
    if (m_views.isEmpty()) {
        // OnCloseDocument empties the list itself while it closes the frames; the flag keeps it
        // from starting a second time.
        if (!m_bClosing) OnCloseDocument();
    } else {
        UpdateFrameCounts();
    }
}

QMdiSubWindow* Document::FrameOf(QWidget* view) {
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* f = qobject_cast<QMdiSubWindow*>(w)) return f;
    return nullptr;
}

void Document::UpdateFrameCounts() {
    const QList<QWidget*> views = Views();
    int n = 0;
    for (QWidget* v : views) {
        QMdiSubWindow* f = FrameOf(v);
        if (!f) continue;
        ++n;
        // Only views inside a frame are numbered: with two windows on "notes.txt" the captions
        // read "notes.txt:1" and "notes.txt:2", and with one just "notes.txt".
        f->setWindowTitle(views.size() > 1 ? m_strTitle + u':' + QString::number(n) : m_strTitle);
    }
}

bool Document::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString& path) {
    DeleteContents();
    // Set while reading, so a failure part-way never looks like a clean document.
    SetModifiedFlag(true);
    if (!ReadDocument(path)) {
        // Whatever the failed read left behind is thrown away, and the modified flag stays set.
        DeleteContents();
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString& path) {
    if (!WriteDocument(path)) return false;
    SetModifiedFlag(false);
    return true;
}

void Document::OnCloseDocument() {
    // Set before the frames close, so their close events neither ask about saving nor, through
    // RemoveView, close the document again.
    m_bClosing = true;
    const QList<QWidget*> views = Views();
    for (QWidget* v : views) {
        if (QMdiSubWindow* f = FrameOf(v)) {
            f->setAttribute(Qt::WA_DeleteOnClose);
            f->close();
        }
    }
    DeleteContents();
    if (m_pTemplate) m_pTemplate->RemoveDocument(this);
    // Deleted only once control returns to the event loop, so callers still on the stack keep a
    // valid object.
    deleteLater();
}

bool Document::SaveModified() {
    if (!m_bModified) return true;
    const std::string name =
        SaveQuestionName(m_strPathName.toStdString(), m_strTitle.toStdString());
    const QString text =
        Text(MessageId::SaveChanges).replace(QStringLiteral("%1"), QString::fromStdString(name));
    switch (AfxMessageBox(text, MsgButtons::YesNoCancel, MsgIcon::Question)) {
        case MsgResult::Yes:
            return DoFileSave();
        case MsgResult::No:
            return true;
        // Cancel and any other answer keep the document open.
        default:
            return false;
    }
}

bool Document::DoFileSave() {
    const QFileInfo info(m_strPathName);
    // A file that vanished or became read-only gets a new name instead of a failure.
    if (m_strPathName.isEmpty() || !info.exists() || !info.isReadable() || !info.isWritable())
        return DoSave(QString());
    return DoSave(m_strPathName);
}

bool Document::DoSave(const QString& path, bool bReplace) {
    QString name = path;
    if (name.isEmpty()) {
        name = GetPrompter().GetSaveFileName(MainWindow(), Text(MessageId::FileSaveAsTitle),
                                             ProposedSaveName(), Text(MessageId::AllFilesFilter));
        if (name.isEmpty()) return false;
    }
    // The save replaces the file atomically, so a failed save leaves whatever
    // was there untouched and there is nothing to delete afterwards.
    if (!OnSaveDocument(name)) return false;
    // With bReplace false the bytes go to name, but the document keeps its path and title.
    if (bReplace) SetPathName(name);
    return true;
}

QString Document::ProposedSaveName() const {
    return QString::fromStdString(
        skarvel::ProposedSaveName(m_strPathName.toStdString(), m_strTitle.toStdString()));
}

}  // namespace skarvel
