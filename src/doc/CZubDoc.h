#pragma once
// The text document: one file's bytes, held once and shared by every window
// open on it. Reading and writing go straight between the file and those bytes.

#include "framework/Document.h"
#include "framework/text/ByteDocument.h"
#include "base/EditBuffer.h"

namespace skarvel {

class CZubDoc : public Document, public ModifiedFlag {
    Q_OBJECT
public:
    CZubDoc();

    // The text every view of this document shows and edits.
    ByteDocument* Text() { return &m_text; }
    const ByteDocument* Text() const { return &m_text; }

    void SetModifiedFlag(bool bModified = true) override;

protected:
    void DeleteContents() override;
    bool ReadDocument(const QString& path) override;
    bool WriteDocument(const QString& path) override;

private:
    ByteDocument m_text;
    bool m_bReplacing = false;  // our own replacement of the text is no user change
};

}  // namespace skarvel
