#pragma once
// What a tool window needs of the view that opened it. The tool windows talk
// to this and never to the view class itself, so they build and are tested
// on their own.

#include <QPoint>

#include "framework/text/DisplayCodec.h"
#include "base/EditBuffer.h"

class QWidget;

namespace skarvel {

class ToolWindow;

class ToolHost {
public:
    // The text and selection the tool reads and overwrites.
    virtual EditBuffer& ToolBuffer() = 0;
    // The document an applied candidate marks modified; may be null.
    virtual ModifiedFlag* ToolDocument() = 0;
    // How the view shows its bytes; the General tool shows candidates the same way.
    virtual DisplayCodec ToolCodec() const = 0;
    // The tool closed itself: the host empties the slot that holds it.
    virtual void ForgetTool(ToolWindow* tool) = 0;
    // The main window that owns the tool windows.
    virtual QWidget* ToolOwner() const = 0;
    // Screen position of the top-left corner of the owner's document area.
    virtual QPoint ToolOrigin() const = 0;

protected:
    ~ToolHost() = default;
};

}  // namespace skarvel
