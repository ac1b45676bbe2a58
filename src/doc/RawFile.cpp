#include "doc/RawFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <random>

namespace skarvel {

namespace {

// Closes on every path out, so no early return leaks a descriptor.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Reports the close error: on some file systems a failed write shows only here.
    int Close() {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

RawReadResult ReadFailure(FileError cause, int error) {
    RawReadResult r;
    r.cause = cause;
    r.error = error;
    return r;
}

RawWriteResult WriteFailure(FileError cause, int error) {
    RawWriteResult r;
    r.cause = cause;
    r.error = error;
    return r;
}

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a fresh file beside the target. Mode 0666 lets the umask decide the
// permissions of a brand-new document, as for any file the user creates.
int CreateTempBeside(const std::string& dir, const std::string& base, std::string& tempPath) {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        auto n = rng();
        for (int i = 0; i < 12; ++i, n >>= 4) suffix += digits[n & 15];
        tempPath = dir + "/." + base + "." + suffix + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Passing a file-size limit raises SIGXFSZ, which by default ends the process
// and with it every other unsaved document. Ignored, it turns into EFBIG from
// write(), reported as a full disk.
class IgnoreFileSizeSignal {
public:
    IgnoreFileSizeSignal() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_bSaved = ::sigaction(SIGXFSZ, &ignore, &m_old) == 0;
    }
    ~IgnoreFileSizeSignal() {
        if (m_bSaved) ::sigaction(SIGXFSZ, &m_old, nullptr);
    }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
    IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;

private:
    struct sigaction m_old {};
    bool m_bSaved = false;
};

bool WriteAll(int fd, const ByteString& bytes) {
    const IgnoreFileSizeSignal guard;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Overwrites an existing file where no file can be made beside it. Room for
// every byte is taken first, so running out of space fails before the old text
// is touched; then the bytes go in and the file is cut to their length.
RawWriteResult WriteInPlace(const std::string& target, const ByteString& bytes) {
    const IgnoreFileSizeSignal guard;
    Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return WriteFailure(FileErrorFromErrno(errno, FileStep::Opening), errno);
    const off_t size = static_cast<off_t>(bytes.size());
    if (size > 0) {
        const int rc = ::posix_fallocate(fd.get(), 0, size);
        // A file system that cannot reserve space is written all the same.
        if (rc != 0 && rc != EOPNOTSUPP && rc != EINVAL)
            return WriteFailure(FileErrorFromErrno(rc, FileStep::Transfer), rc);
    }
    if (!WriteAll(fd.get(), bytes) || ::ftruncate(fd.get(), size) != 0 || ::fsync(fd.get()) != 0 ||
        fd.Close() != 0)
        return WriteFailure(FileErrorFromErrno(errno, FileStep::Transfer), errno);
    RawWriteResult ok;
    ok.ok = true;
    return ok;
}

}  // namespace

FileError FileErrorFromErrno(int error, FileStep step) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FileError::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
            return FileError::AccessDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileError::DiskFull;
        case EMFILE:
        case ENFILE:
        case EBADF:
        case EINVAL:
        case ESPIPE:
        case EIO:
        case EMLINK:
            return FileError::Generic;
        default:
            return step == FileStep::Opening ? FileError::OpenFailed : FileError::Other;
    }
}

RawReadResult ReadRawFile(const std::string& path, Offset maxBytes) {
    // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return ReadFailure(FileErrorFromErrno(errno, FileStep::Opening), errno);

    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return ReadFailure(FileErrorFromErrno(errno, FileStep::Opening), errno);
    // A directory, FIFO or device has no fixed set of bytes to load.
    if (!S_ISREG(st.st_mode))
        return ReadFailure(FileError::OpenFailed, S_ISDIR(st.st_mode) ? EISDIR : 0);
    if (st.st_size > maxBytes) return ReadFailure(FileError::TooLarge, 0);

    RawReadResult result;
    try {
        // The size is only a hint: the file may change while we read, and some
        // files (under /proc) report 0. One byte past the limit tells "too large".
        const Offset limit = maxBytes + 1;
        ByteString& buf = result.bytes;
        buf.resize(static_cast<std::size_t>(std::min<Offset>(limit, st.st_size + 1)));
        std::size_t total = 0;
        for (;;) {
            if (total == buf.size()) {
                if (static_cast<Offset>(total) >= limit) break;
                buf.resize(static_cast<std::size_t>(
                    std::min<Offset>(limit, static_cast<Offset>(total) * 2 + 4096)));
            }
            const ssize_t n = ::read(fd.get(), buf.data() + total, buf.size() - total);
            if (n < 0) {
                if (errno == EINTR) continue;
                return ReadFailure(FileErrorFromErrno(errno, FileStep::Transfer), errno);
            }
            if (n == 0) break;
            total += static_cast<std::size_t>(n);
        }
        if (static_cast<Offset>(total) > maxBytes) return ReadFailure(FileError::TooLarge, 0);
        if (static_cast<Offset>(total) < st.st_size) return ReadFailure(FileError::EndOfFile, 0);
        buf.resize(total);
    } catch (const std::bad_alloc&) {
        return ReadFailure(FileError::Other, ENOMEM);
    }
    result.ok = true;
    return result;
}

int ReplacementFile::Create(const std::string& target, const struct stat* existing) {
    Abort();
    std::string tempPath;
    const int fd = CreateTempBeside(DirectoryOf(target), BaseNameOf(target), tempPath);
    if (fd < 0) return errno;
    m_fd = fd;
    m_temp = tempPath;
    m_target = target;
    if (existing) {
        mode_t mode = existing->st_mode & 07777;
        // Owner first: changing it may clear set-id bits that the mode then
        // restores. Only root may give a file away; for anyone else the file
        // becomes theirs, and set-id bits must not come along to it.
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
            if (::fchown(m_fd, existing->st_uid, existing->st_gid) != 0)
                mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        }
        if (::fchmod(m_fd, mode) != 0) {
            const int err = errno;
            Abort();
            return err;
        }
    }
    return 0;
}

int ReplacementFile::Commit() {
    if (m_temp.empty()) return EBADF;
    int err = 0;
    if (::fsync(m_fd) != 0) err = errno;
    // On some file systems a failed write shows only at close.
    if (::close(m_fd) != 0 && err == 0) err = errno;
    m_fd = -1;
    if (err == 0 && ::rename(m_temp.c_str(), m_target.c_str()) != 0) err = errno;
    if (err != 0) {
        Abort();
        return err;
    }
    m_temp.clear();
    // Make the rename itself durable; the data is already safe either way.
    const int dir = ::open(DirectoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

void ReplacementFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
}

RawWriteResult WriteRawFileAtomic(const std::string& path, const ByteString& bytes) {
    if (path.empty()) return WriteFailure(FileError::OpenFailed, ENOENT);

    // Replace what a symbolic link points at, not the link itself.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }

    bool exists = false;
    if (::stat(target.c_str(), &st) == 0) {
        exists = true;
        if (!S_ISREG(st.st_mode))
            return WriteFailure(FileError::OpenFailed, S_ISDIR(st.st_mode) ? EISDIR : 0);
        // The rename would replace a read-only file; its owner made it read-only to keep it.
        if (::access(target.c_str(), W_OK) != 0)
            return WriteFailure(FileErrorFromErrno(errno, FileStep::Opening), errno);
    } else if (errno != ENOENT) {
        return WriteFailure(FileErrorFromErrno(errno, FileStep::Opening), errno);
    }

    ReplacementFile out;
    if (const int err = out.Create(target, exists ? &st : nullptr); err != 0) {
        // A file the user may write, in a folder they may not add to.
        if (exists && (err == EACCES || err == EPERM)) return WriteInPlace(target, bytes);
        return WriteFailure(FileErrorFromErrno(err, FileStep::Opening), err);
    }
    if (!WriteAll(out.Fd(), bytes)) {
        const int err = errno;
        out.Abort();
        return WriteFailure(FileErrorFromErrno(err, FileStep::Transfer), err);
    }
    if (const int err = out.Commit(); err != 0)
        return WriteFailure(FileErrorFromErrno(err, FileStep::Transfer), err);

    RawWriteResult ok;
    ok.ok = true;
    return ok;
}

}  // namespace skarvel
