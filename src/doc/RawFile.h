#pragma once
// Document files are the text, byte for byte. Reading takes every byte as it
// is (0x00 included); writing replaces the file atomically so a failed save
// never costs the user the copy already on disk.

#include <sys/stat.h>

#include <string>

#include "base/EditBuffer.h"
#include "base/FileError.h"

namespace skarvel {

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

// A file replaced only once its new bytes are safe on disk. Where the file
// system allows, they go to an unnamed file in the target's folder, which a
// crash or a kill takes with it, and Commit gives it a name only to rename it
// over the target at once; elsewhere (or with SKARVEL_NAMED_TEMP_FILE=1 in the
// environment) a named temporary file beside the target stands in. Until
// Commit the target is untouched; a file never committed is removed. Both the
// editor's save and skarvel-repair's output go through it, so both follow one
// policy for what a path names: a symbolic link is followed (even to a file
// that does not exist yet), so the link stays and its target gets the bytes;
// a read-only file stays protected although its folder would allow a rename.
class ReplacementFile {
public:
    enum Flags : unsigned {
        kNone = 0,
        // A device, a pipe, or a path naming an open descriptor (/dev/stdout,
        // /proc/self/fd/N) is written directly instead of refused: replacing
        // what it resolves to would throw away what the shell put there.
        kWriteDevices = 1,
        // A file the user may write, in a folder they may not add to, is
        // overwritten in place; call Reserve before writing so running out of
        // space fails before the old bytes are touched.
        kInPlaceWhenLocked = 2,
    };
    // Open's answer for an existing target that is neither a regular file nor
    // a directory, when kWriteDevices is not given. Not an errno.
    static constexpr int kNotAFile = -1;

    ReplacementFile() = default;
    ~ReplacementFile() { Abort(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new file keeps an existing file's permissions and, where allowed,
    // its owner (set-id bits are dropped when the owner cannot be kept); a new
    // file gets what the umask allows. Returns 0, kNotAFile or the errno of
    // the failure, which leaves nothing behind.
    int Open(const std::string& path, unsigned flags = kNone);
    // Takes room for `size` bytes where the file is overwritten in place.
    // Returns 0 or errno.
    int Reserve(Offset size);
    int Fd() const { return m_fd; }
    // The named temporary file, while there is one: empty when the bytes go
    // to an unnamed file, directly to the target, or nowhere yet.
    const std::string& TempPath() const { return m_temp; }
    bool IsOpen() const { return m_fd >= 0; }
    // Flushes and puts the new bytes in place, durably. Returns 0 or errno; on
    // failure the temporary file is gone and the target as it was.
    int Commit();
    void Abort();

private:
    enum class Mode { Closed, Unnamed, Named, InPlace, Direct };
    int CreateBeside(const struct stat* existing);
    int CommitUnnamed();

    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
    Mode m_mode = Mode::Closed;
    bool m_bTargetExisted = false;
};

// Where a system error arose: opening (or creating) the file, or moving its bytes.
enum class FileStep { Opening, Transfer };

FileError FileErrorFromErrno(int error, FileStep step);

}  // namespace skarvel
