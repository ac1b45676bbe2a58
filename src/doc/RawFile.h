#pragma once
// Document files are the text, byte for byte. Reading takes every byte as it
// is (0x00 included); writing replaces the file atomically so a failed save
// never costs the user the copy already on disk.

#include <sys/stat.h>

#include <string>

#include "base/EditBuffer.h"

namespace skarvel {

// Why a file could not be read or written. Each cause has its own message
// (see Messages.h); the grouping follows what the user can do about it.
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

struct RawReadResult {
    bool ok = false;
    ByteString bytes;
    FileError cause = FileError::None;
    int error = 0;  // errno of the failing call, 0 when the cause is not a system error
};

struct RawWriteResult {
    bool ok = false;
    FileError cause = FileError::None;
    int error = 0;
};

// Reads the whole file or nothing. Directories, FIFOs and devices are refused
// without blocking; a file that grows past maxBytes while being read is too
// large, one that shrinks is cut short (EndOfFile).
RawReadResult ReadRawFile(const std::string& path, Offset maxBytes = kMaxDocumentBytes);

// Writes bytes to a new file beside path, flushes it to disk, gives it the
// permissions of the file it replaces and renames it over path. On failure the
// old file is untouched and the temporary file is gone. A symbolic link is
// followed, so the file it points at is replaced and the link stays. A file
// the user may write in a folder they may not add to is overwritten in place,
// after room for the whole text has been taken.
RawWriteResult WriteRawFileAtomic(const std::string& path, const ByteString& bytes);

// A file replaced only once its new bytes are safe on disk: they go to a
// temporary file beside the target, and Commit renames it over the target.
// Until then the target is untouched; a file never committed is removed.
// Both the editor's save and skarvel-repair's output go through it.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile() { Abort(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // target: the file to replace, symbolic links already followed; existing:
    // its status when it exists. The new file keeps an existing file's
    // permissions and, where allowed, its owner (set-id bits are dropped when
    // the owner cannot be kept); a new file gets what the umask allows.
    // Returns 0 or the errno of the failure, which leaves nothing behind.
    int Create(const std::string& target, const struct stat* existing);
    int Fd() const { return m_fd; }
    // Empty once committed or abandoned.
    const std::string& TempPath() const { return m_temp; }
    // Flushes, closes and renames, then makes the rename durable. Returns 0
    // or errno; on failure the temporary file is gone and the target as it was.
    int Commit();
    void Abort();

private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
};

// Where a system error arose: opening (or creating) the file, or moving its bytes.
enum class FileStep { Opening, Transfer };

FileError FileErrorFromErrno(int error, FileStep step);

}  // namespace skarvel
