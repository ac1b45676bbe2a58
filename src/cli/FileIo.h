#pragma once
// Raw byte input and output for skarvel-repair: plain read(2)/write(2) with
// large buffers, and replacement of a file only once its new bytes are safe
// on disk.

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

#include "doc/RawFile.h"
#include "base/EditBuffer.h"

namespace skarvel::cli {

// A failed read or write: the file's name for the message and errno.
struct IoError {
    std::string name;
    int err = 0;
};

class InputFile {
public:
    // An empty path is standard input. Throws IoError.
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Up to n bytes, fewer only at the end; 0 at the end. Throws IoError.
    std::size_t Read(void* buffer, std::size_t n);
    ByteString ReadAll();
    // The size of a regular file, known before reading it.
    std::optional<Offset> KnownSize() const { return m_size; }
    const std::string& Name() const { return m_name; }
    int Descriptor() const { return m_fd; }

private:
    int m_fd = 0;
    bool m_bOwned = false;
    std::string m_name;
    std::optional<Offset> m_size;
};

class OutputFile {
public:
    // An empty path is standard output, written as it comes. Any other path
    // is replaced through a ReplacementFile: a file never committed leaves
    // nothing behind and the original as it was. A replaced file keeps its
    // permissions and, where allowed, its owner, as it would when written
    // through a shell redirection. A device, a pipe or a path naming an open
    // descriptor is written to directly. Throws IoError.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const void* data, std::size_t n);
    // Copies the rest of `in` into the file inside the kernel where it can
    // (no bytes pass through this process), else by reading and writing.
    void CopyFrom(InputFile& in);
    void Commit();

private:
    int m_fd = 1;
    std::string m_name;      // for messages
    ReplacementFile m_file;  // unused for standard output
    int m_watchSlot = -1;    // where a signal finds the temporary file to remove
};

}  // namespace skarvel::cli
