/*
 * Loads a file's bytes into the document's shared ByteDocument and saves them back, showing a
 * message box for each failure. The m_bReplacing flag is raised around the document's own setBytes
 * calls, so the change handler does not treat a load or a clear as a user edit.
 */
#include "doc/CZubDoc.h"

#include <QFile>

#include "doc/Messages.h"
#include "doc/RawFile.h"
#include "framework/Prompt.h"

namespace skarvel {

namespace {
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

void Report(FileOperation op, FileError cause, const QString& path) {
    AfxMessageBox(Text(FileErrorMessageId(op, cause)).replace(QStringLiteral("%1"), path),
                  MsgButtons::Ok, MsgIcon::Exclamation);
}
}  // namespace

CZubDoc::CZubDoc() {
    m_text.setMaxLength(kMaxDocumentBytes);
    // Every change of the text, in any of the document's windows, makes it modified.
    connect(&m_text, &ByteDocument::changed, this, [this] {
        // Without this check, opening a file or clearing the document would leave it marked
        // modified.
        if (!m_bReplacing) SetModifiedFlag(true);
    });
}

void CZubDoc::SetModifiedFlag(bool bModified) { Document::SetModifiedFlag(bModified); }

void CZubDoc::DeleteContents() {
    m_bReplacing = true;
    m_text.setBytes({});
    m_bReplacing = false;
}

bool CZubDoc::ReadDocument(const QString& path) {
    // The read is capped at the text's own maximum, so a larger file fails here as TooLarge.
    RawReadResult r = ReadRawFile(NativePath(path), m_text.maxLength());
    if (!r.ok) {
        Report(FileOperation::Open, r.cause, path);
        return false;
    }
    m_bReplacing = true;
    const bool ok = m_text.setBytes(std::move(r.bytes));
    m_bReplacing = false;
    if (!ok) Report(FileOperation::Open, FileError::TooLarge, path);
    return ok;
}

bool CZubDoc::WriteDocument(const QString& path) {
    const RawWriteResult r = WriteRawFileAtomic(NativePath(path), m_text.bytes());
    if (!r.ok) Report(FileOperation::Save, r.cause, path);
    return r.ok;
}

}  // namespace skarvel
