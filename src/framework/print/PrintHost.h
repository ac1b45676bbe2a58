#pragma once
// What a view needs of the window that hosts it to print: the one printer the
// program keeps, and the page count its previews start with.

class QPrinter;

namespace skarvel {

class PrintHost {
public:
    virtual QPrinter& Printer() = 0;
    virtual int PreviewPages() const = 0;
    virtual void SetPreviewPages(int pages) = 0;

protected:
    ~PrintHost() = default;
};

}  // namespace skarvel
