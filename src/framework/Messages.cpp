/*
 * Maps message ids to fixed English texts and fills in a single %1 placeholder. A file error first
 * becomes an id, chosen by its cause and by whether the operation opens or saves. That id's text
 * is then formatted with the path. MessageText finds a text by a linear scan of a small table.
 */
#include "framework/Messages.h"

#include <utility>

namespace skarvel {

namespace {

// Order in the table does not matter. An id that is not listed gives empty text, and for an id
// listed twice the first entry wins.
constexpr std::pair<MessageId, std::string_view> kMessages[] = {
    {MessageId::AppCaption, "Zub Windows Application"},
    {MessageId::FileOpenTitle, "File Open"},
    {MessageId::FileSaveAsTitle, "File Save As"},
    {MessageId::AllFilesFilter, "All Files (*.*)"},
    {MessageId::Untitled, "Untitled"},
    {MessageId::SaveChanges, "Save Changes to %1?"},
    {MessageId::TooLarge, "The file is too large to open."},
    {MessageId::NotFound,
     "%1\nCannot find this file.\nPlease verify that the correct path and file name are given."},
    {MessageId::ReadAccessDenied, "Unable to read from %1, it is opened by someone else."},
    {MessageId::WriteAccessDenied,
     "Unable to write to %1, it is read-only or opened by someone else."},
    {MessageId::DiskFull, "Destination disk drive is full."},
    {MessageId::ReadGeneric, "An unexpected error occurred while reading %1."},
    {MessageId::WriteGeneric, "An unexpected error occurred while writing %1."},
    {MessageId::BadFormat, "Unexpected file format."},
    {MessageId::OpenFailed, "Failed to open document."},
    {MessageId::InvalidFilename, "Invalid filename."},
    {MessageId::SaveFailed, "Failed to save document."},
    {MessageId::Printing, "Printing"},
    {MessageId::PrintingOnThe, "on the"},
    {MessageId::PrintingPage, "Page %1"},
    {MessageId::Cancel, "Cancel"},
    {MessageId::PrintFailed, "The document could not be printed."},
    {MessageId::PreviewPrint, "&Print..."},
    {MessageId::PreviewNextPage, "&Next Page"},
    {MessageId::PreviewPrevPage, "Pre&v Page"},
    {MessageId::PreviewOnePage, "&One Page"},
    {MessageId::PreviewTwoPage, "&Two Page"},
    {MessageId::PreviewZoomIn, "Zoom &In"},
    {MessageId::PreviewZoomOut, "Zoom &Out"},
    {MessageId::PreviewClose, "&Close"},
};

}  // namespace

std::string_view MessageText(MessageId id) {
    for (const auto& [key, text] : kMessages)
        if (key == id) return text;
    return {};
}

// Replaces every "%1" with arg and copies all else as it is: "Page %1" with "3" gives "Page 3",
// while "%2" or a trailing '%' stays. The inserted arg is not scanned again, so a "%1" inside a
// path is not expanded.
std::string FormatMessage(std::string_view text, std::string_view arg) {
    std::string out;
    // Only a size hint; the string still grows if text holds more than one "%1".
    out.reserve(text.size() + arg.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
            out += arg;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A cause with no message of its own for this operation (TooLarge or EndOfFile while saving, None,
// Other) breaks out to the general failure: (Save, TooLarge) gives SaveFailed.
MessageId FileErrorMessageId(FileOperation op, FileError cause) {
    const bool open = op == FileOperation::Open;
    switch (cause) {
        case FileError::TooLarge:
            if (open) return MessageId::TooLarge;
            break;
        case FileError::NotFound:
            return MessageId::NotFound;
        case FileError::AccessDenied:
            return open ? MessageId::ReadAccessDenied : MessageId::WriteAccessDenied;
        case FileError::DiskFull:
            return MessageId::DiskFull;
        case FileError::Generic:
            return open ? MessageId::ReadGeneric : MessageId::WriteGeneric;
        case FileError::EndOfFile:
            if (open) return MessageId::BadFormat;
            break;
        case FileError::OpenFailed:
            // A failure to open the file while saving is reported as an invalid filename.
            return open ? MessageId::OpenFailed : MessageId::InvalidFilename;
        case FileError::None:
        case FileError::Other:
            break;
    }
    return open ? MessageId::OpenFailed : MessageId::SaveFailed;
}

std::string FileErrorMessage(FileOperation op, FileError cause, const std::string& path) {
    // Messages without %1, such as DiskFull, leave the path out of the text.
    return FormatMessage(MessageText(FileErrorMessageId(op, cause)), path);
}

}  // namespace skarvel
