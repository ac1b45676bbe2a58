#pragma once
// Why a file could not be read or written. Each cause has its own message
// (see framework/Messages.h); the grouping follows what the user can do
// about it.

namespace skarvel {

enum class FileError {
    None,
    TooLarge,      // the file holds more than the document limit
    NotFound,      // file or a directory on its path does not exist
    AccessDenied,  // no permission, read-only file system, file busy
    DiskFull,      // no space, quota or file-size limit reached
    Generic,       // too many open files, bad handle, I/O error and the like
    EndOfFile,     // fewer bytes arrived than the file claimed to hold
    OpenFailed,    // any other failure to open or create the file
    Other,         // any other failure while reading or writing
};

}  // namespace skarvel
