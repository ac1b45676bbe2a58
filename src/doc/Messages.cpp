/*
 * Holds the English text for each MessageId, fills the "%1" placeholder with an argument, and
 * chooses which message a failed open or save shows. FileErrorMessage runs the three in order:
 * FileErrorMessageId picks the id, MessageText looks up its text and FormatMessage puts the path
 * in.
 */
#include "doc/Messages.h"

#include <utility>

namespace skarvel {

namespace {

// Marks a text for the translation tools; the editor shows it in the user's
// language, the core as it is.
#define SKARVEL_TRANSLATE_NOOP(context, text) text

// Searched from the start, so entry order carries no meaning, except that the first of two entries
// with the same id would win; an id left out yields an empty text.
constexpr std::pair<MessageId, std::string_view> kMessages[] = {
    {MessageId::AppCaption, SKARVEL_TRANSLATE_NOOP("Messages", "Zub Windows Application")},
    {MessageId::FileOpenTitle, SKARVEL_TRANSLATE_NOOP("Messages", "File Open")},
    {MessageId::FileSaveAsTitle, SKARVEL_TRANSLATE_NOOP("Messages", "File Save As")},
    {MessageId::AllFilesFilter, SKARVEL_TRANSLATE_NOOP("Messages", "All Files (*.*)")},
    {MessageId::Untitled, SKARVEL_TRANSLATE_NOOP("Messages", "Untitled")},
    {MessageId::SaveChanges, SKARVEL_TRANSLATE_NOOP("Messages", "Save Changes to %1?")},
    {MessageId::TooLarge, SKARVEL_TRANSLATE_NOOP("Messages", "The file is too large to open.")},
    {MessageId::NotFound, SKARVEL_TRANSLATE_NOOP("Messages",
                                                 "%1\nCannot find this file.\nPlease verify that "
                                                 "the correct path and file name are given.")},
    {MessageId::ReadAccessDenied,
     SKARVEL_TRANSLATE_NOOP("Messages", "Unable to read from %1, it is opened by someone else.")},
    {MessageId::WriteAccessDenied,
     SKARVEL_TRANSLATE_NOOP("Messages",
                            "Unable to write to %1, it is read-only or opened by someone else.")},
    {MessageId::DiskFull, SKARVEL_TRANSLATE_NOOP("Messages", "Destination disk drive is full.")},
    {MessageId::ReadGeneric,
     SKARVEL_TRANSLATE_NOOP("Messages", "An unexpected error occurred while reading %1.")},
    {MessageId::WriteGeneric,
     SKARVEL_TRANSLATE_NOOP("Messages", "An unexpected error occurred while writing %1.")},
    {MessageId::BadFormat, SKARVEL_TRANSLATE_NOOP("Messages", "Unexpected file format.")},
    {MessageId::OpenFailed, SKARVEL_TRANSLATE_NOOP("Messages", "Failed to open document.")},
    {MessageId::InvalidFilename, SKARVEL_TRANSLATE_NOOP("Messages", "Invalid filename.")},
    {MessageId::SaveFailed, SKARVEL_TRANSLATE_NOOP("Messages", "Failed to save document.")},
    {MessageId::Printing, SKARVEL_TRANSLATE_NOOP("Messages", "Printing")},
    {MessageId::PrintingOnThe, SKARVEL_TRANSLATE_NOOP("Messages", "on the")},
    {MessageId::PrintingPage, SKARVEL_TRANSLATE_NOOP("Messages", "Page %1")},
    {MessageId::Cancel, SKARVEL_TRANSLATE_NOOP("Messages", "Cancel")},
    {MessageId::PrintFailed,
     SKARVEL_TRANSLATE_NOOP("Messages", "The document could not be printed.")},
    {MessageId::PreviewPrint, SKARVEL_TRANSLATE_NOOP("Messages", "&Print...")},
    {MessageId::PreviewNextPage, SKARVEL_TRANSLATE_NOOP("Messages", "&Next Page")},
    {MessageId::PreviewPrevPage, SKARVEL_TRANSLATE_NOOP("Messages", "Pre&v Page")},
    {MessageId::PreviewOnePage, SKARVEL_TRANSLATE_NOOP("Messages", "&One Page")},
    {MessageId::PreviewTwoPage, SKARVEL_TRANSLATE_NOOP("Messages", "&Two Page")},
    {MessageId::PreviewZoomIn, SKARVEL_TRANSLATE_NOOP("Messages", "Zoom &In")},
    {MessageId::PreviewZoomOut, SKARVEL_TRANSLATE_NOOP("Messages", "Zoom &Out")},
    {MessageId::PreviewClose, SKARVEL_TRANSLATE_NOOP("Messages", "&Close")},
};

}  // namespace

std::string_view MessageText(MessageId id) {
    for (const auto& [key, text] : kMessages)
        if (key == id) return text;
    // An id missing from the table gives an empty view, which FormatMessage turns into an empty
    // message.
    return {};
}

// Replaces every "%1" with arg and copies everything else; the inserted arg is not scanned again,
// so a "%1" inside a path stays literal. For example "Save Changes to %1?" with "a.txt" gives
// "Save Changes to a.txt?", and "%%1" gives "%" followed by the argument, since only the second
// "%" is followed by "1".
std::string FormatMessage(std::string_view text, std::string_view arg) {
    std::string out;
    // Only a first guess at the size; text with several placeholders grows past it.
    out.reserve(text.size() + arg.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '1') {
            out += arg;
            // Skips the "1" so it is not copied after the argument.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Picks read wording for an open and write wording for a save; a cause with no fitting message for
// the operation falls through to the general open or save failure at the end.
MessageId FileErrorMessageId(FileOperation op, FileError cause) {
    const bool open = op == FileOperation::Open;
    switch (cause) {
        case FileError::TooLarge:
            if (open) return MessageId::TooLarge;
            // A too-large file on save has no message of its own and ends as SaveFailed.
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
            // A save that could not open its target is shown as an invalid filename.
            return open ? MessageId::OpenFailed : MessageId::InvalidFilename;
        case FileError::None:
        case FileError::Other:
            break;
    }
    return open ? MessageId::OpenFailed : MessageId::SaveFailed;
}

std::string FileErrorMessage(FileOperation op, FileError cause, const std::string& path) {
    return FormatMessage(MessageText(FileErrorMessageId(op, cause)), path);
}

}  // namespace skarvel
