#pragma once
// Every text the document and printing machinery shows the user, in one table.
// "%1" in a text stands for the name (a path or title) put in when it is shown.

#include <string>
#include <string_view>

#include "base/FileError.h"

namespace skarvel {

enum class MessageId {
    AppCaption,       // caption of every message box
    FileOpenTitle,    // title of the open dialog
    FileSaveAsTitle,  // title of the save dialog
    AllFilesFilter,   // the one filter of both file dialogs
    Untitled,         // name of a document with neither path nor title
    SaveChanges,      // the question before unsaved changes are lost
    TooLarge,
    NotFound,
    ReadAccessDenied,
    WriteAccessDenied,
    DiskFull,
    ReadGeneric,
    WriteGeneric,
    BadFormat,
    OpenFailed,
    InvalidFilename,
    SaveFailed,
    // Printing progress box: "Printing" <title> "on the" <printer>, then the page.
    Printing,
    PrintingOnThe,
    PrintingPage,
    Cancel,
    PrintFailed,
    // Print preview buttons.
    PreviewPrint,
    PreviewNextPage,
    PreviewPrevPage,
    PreviewOnePage,
    PreviewTwoPage,
    PreviewZoomIn,
    PreviewZoomOut,
    PreviewClose,
};

enum class FileOperation { Open, Save };

std::string_view MessageText(MessageId id);

// text with every "%1" replaced by arg.
std::string FormatMessage(std::string_view text, std::string_view arg);

// Which message reports a failed open or save for the given cause.
MessageId FileErrorMessageId(FileOperation op, FileError cause);

// The finished message for a failed open or save of path.
std::string FileErrorMessage(FileOperation op, FileError cause, const std::string& path);

}  // namespace skarvel
