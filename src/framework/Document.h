#pragma once
// A document of the framework: path, title, modified flag and its views in
// the order they were created. The file work itself is the derived class's
// (ReadDocument / WriteDocument), which also reports its own failures.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QMdiSubWindow;

namespace skarvel {

class DocTemplate;
enum class MessageId;

// A text of the program's message table, in the user's language.
QString Text(MessageId id);

class Document : public QObject {
    Q_OBJECT
public:
    Document();
    ~Document() override;

    const QString& GetPathName() const { return m_strPathName; }
    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    // Sets the path, makes its file name the title and, when asked, puts the
    // path at the top of the recent-file list.
    void SetPathName(const QString& path, bool bAddToMRU = true);

    bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool bModified = true);

    DocTemplate* GetDocTemplate() const { return m_pTemplate; }
    void SetDocTemplate(DocTemplate* t) { m_pTemplate = t; }

    // Views in creation order; closed ones are already removed.
    QList<QWidget*> Views() const;
    void AddView(QWidget* view);
    void RemoveView(QWidget* view);
    // The document window that holds a view.
    static QMdiSubWindow* FrameOf(QWidget* view);
    // Captions of the document's windows: the title, plus ":n" when it has several.
    void UpdateFrameCounts();

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    virtual void OnCloseDocument();
    // Asks "Save Changes to %1?" when modified; false when the user cancelled
    // or the save failed, and the document must stay open.
    virtual bool SaveModified();
    // Save: to the path when it exists and can be written, else through the
    // Save As dialog. Save As: always through the dialog.
    bool DoFileSave();
    bool DoSave(const QString& path, bool bReplace = true);

    // True while OnCloseDocument is closing the windows; they must not ask again.
    bool IsClosing() const { return m_bClosing; }

signals:
    void TitleChanged();
    void ModifiedChanged(bool modified);

protected:
    virtual void DeleteContents() {}
    // File work of the derived class; each reports its own failure to the user.
    virtual bool ReadDocument(const QString& path) = 0;
    virtual bool WriteDocument(const QString& path) = 0;
    // The name Save As proposes.
    virtual QString ProposedSaveName() const;

private:
    QString m_strPathName;
    QString m_strTitle;
    bool m_bModified = false;
    bool m_bClosing = false;
    DocTemplate* m_pTemplate = nullptr;
    QList<QPointer<QWidget>> m_views;
};

}  // namespace skarvel
