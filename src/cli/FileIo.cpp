/*
 * Wraps POSIX file descriptors for reading the input and writing the output. An empty path means
 * standard input or standard output. A named output is written through a ReplacementFile and
 * appears only on Commit. While it is unfinished, its temporary path sits in one of two
 * signal-watched slots, so that SIGINT, SIGTERM, SIGHUP or SIGQUIT removes it before the program
 * ends. Reads and writes retry after EINTR and throw IoError on any other failure.
 */
#include "cli/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

#include "cli/Messages.h"

namespace skarvel::cli {

namespace {

// The temporary files being written, for removal when a signal ends the
// program half-way: an output and, beside it, a report.
constexpr int kWatchedFiles = 2;
// Paths are copied in before their flag is set. The handler therefore never reads a slot that is
// only half written.
char g_tempPath[kWatchedFiles][PATH_MAX + 32];
volatile std::sig_atomic_t g_bTempLive[kWatchedFiles] = {};

// unlink is async-signal-safe. Restoring the default action and raising the signal again ends the
// process with the same signal's usual outcome.
extern "C" void RemoveTempAndEnd(int sig) {
    for (int k = 0; k < kWatchedFiles; ++k) {
        if (g_bTempLive[k]) ::unlink(g_tempPath[k]);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The slot the file is watched in, or -1.
int WatchTemp(const std::string& temp) {
    // Takes the first free slot. When both slots are in use or the path does not fit, the result
    // is -1 and the file is simply not watched.
    int slot = 0;
    while (slot < kWatchedFiles && g_bTempLive[slot]) ++slot;
    if (slot == kWatchedFiles || temp.size() >= sizeof g_tempPath[slot]) return -1;
    std::memcpy(g_tempPath[slot], temp.c_str(), temp.size() + 1);
    g_bTempLive[slot] = 1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        action.sa_handler = RemoveTempAndEnd;
        sigemptyset(&action.sa_mask);
        struct sigaction old {};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            ::sigaction(sig, &action, nullptr);
        }
    }
    return slot;
}

void Unwatch(int slot) {
    if (slot >= 0) g_bTempLive[slot] = 0;
}

}  // namespace

// Standard input, fd 0, is not owned and so is never closed. A directory is refused with EISDIR,
// and only a regular file records a size.
InputFile::InputFile(const std::string& path) {
    if (path.empty()) {
        m_fd = 0;
        m_name = kStdinName;
    } else {
        m_name = path;
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) throw IoError{m_name, errno};
        m_bOwned = true;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) throw IoError{m_name, errno};
    if (S_ISDIR(st.st_mode)) throw IoError{m_name, EISDIR};
    if (S_ISREG(st.st_mode)) {
        m_size = st.st_size;
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
}

InputFile::~InputFile() {
    if (m_bOwned) ::close(m_fd);
}

// Loops until n bytes are read or end of input is reached, so a count below n means the input is
// exhausted.
std::size_t InputFile::Read(void* buffer, std::size_t n) {
    auto* p = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t k = ::read(m_fd, p + got, n - got);
        if (k < 0) {
            if (errno == EINTR) continue;
            throw IoError{m_name, errno};
        }
        if (k == 0) break;
        got += static_cast<std::size_t>(k);
    }
    return got;
}

// Reads in steps that start at 1 MiB and double up to 64 MiB. Each step resizes the buffer and
// then trims it to what was actually read. A short read ends the loop.
ByteString InputFile::ReadAll() {
    ByteString text;
    std::size_t step = 1 << 20;
    if (m_size) text.reserve(static_cast<std::size_t>(*m_size) + 1);
    for (;;) {
        const std::size_t old = text.size();
        // Grow in large steps; the final size is set from what was read.
        text.resize(old + step);
        const std::size_t k = Read(text.data() + old, step);
        text.resize(old + k);
        if (k < step) break;
        if (step < (std::size_t{1} << 26)) step *= 2;
    }
    return text;
}

// With an empty path the output is fd 1, which has no replacement file, no temporary path and no
// watch slot.
OutputFile::OutputFile(const std::string& path) {
    if (path.empty()) {
        m_fd = 1;
        m_name = kStdoutName;
        return;
    }
    m_name = path;
    if (const int err = m_file.Open(path, ReplacementFile::kWriteDevices); err != 0) {
        throw IoError{m_name, err};
    }
    m_fd = m_file.Fd();
    if (!m_file.TempPath().empty()) m_watchSlot = WatchTemp(m_file.TempPath());
}

OutputFile::~OutputFile() {
    // The replacement file removes an uncommitted temporary file itself.
    Unwatch(m_watchSlot);
}

void OutputFile::Write(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t k = ::write(m_fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            throw IoError{m_name, errno};
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

// Copies in the kernel, up to 1 GiB per call, until end of input. The null offset pointers make
// each call use and advance both files' own positions. So after one of the listed errors, the
// buffered loop continues from where the kernel copy stopped, and any other error throws.
void OutputFile::CopyFrom(InputFile& in) {
    for (;;) {
        const ssize_t k =
            ::copy_file_range(in.Descriptor(), nullptr, m_fd, nullptr, std::size_t{1} << 30, 0);
        if (k > 0) continue;
        if (k == 0) return;
        if (errno == EINTR) continue;
        // Not for these two files (a pipe, another file system on an old
        // kernel): the plain way.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EBADF) {
            throw IoError{m_name, errno};
        }
        break;
    }
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const std::size_t k = in.Read(buffer.data(), buffer.size());
        if (k == 0) return;
        Write(buffer.data(), k);
    }
}

// The watch ends whether or not Commit succeeds, so a failed commit is reported through IoError
// and not through the signal handler.
void OutputFile::Commit() {
    if (!m_file.IsOpen()) return;  // standard output
    const int err = m_file.Commit();
    Unwatch(m_watchSlot);
    m_watchSlot = -1;
    if (err != 0) throw IoError{m_name, err};
}

}  // namespace skarvel::cli
