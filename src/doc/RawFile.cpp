#include "doc/RawFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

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

std::string TempNameBeside(const std::string& dir, const std::string& base) {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string suffix;
    auto n = rng();
    for (int i = 0; i < 12; ++i, n >>= 4) suffix += digits[n & 15];
    return dir + "/." + base + "." + suffix + ".tmp";
}

// Creates a fresh file beside the target. Mode 0666 lets the umask decide the
// permissions of a brand-new document, as for any file the user creates.
int CreateTempBeside(const std::string& dir, const std::string& base, std::string& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = TempNameBeside(dir, base);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The name under which an open file can be linked into a folder.
std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

// Where the bytes a symbolic link points at live, followed link by link so a
// link to a file not made yet still names it. A loop is left for open() to
// report.
std::string FollowLinks(const std::string& path) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return p;
        link.resize(static_cast<std::size_t>(n));
        p = link[0] == '/' ? link : DirectoryOf(p) + "/" + link;
    }
    return p;
}

// The descriptor a path such as /dev/stdout or /proc/self/fd/3 names, or -1.
int NamedDescriptor(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* dir : {"/dev/fd/", "/proc/self/fd/"}) {
        const std::string prefix = dir;
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string number = path.substr(prefix.size());
        if (number.empty() || number.size() > 9 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(number);
    }
    return -1;
}

// The one place the switch to the named temporary file is read, so tests can
// run the fallback on file systems that would not need it.
bool NamedTempFileForced() {
    const char* v = std::getenv("SKARVEL_NAMED_TEMP_FILE");
    return v && *v && std::strcmp(v, "0") != 0;
}

// A file in dir with no name. Without O_TMPFILE support in the kernel or the
// file system, or without /proc to link it by, there is none and -1 is
// returned; the caller falls back to a named file.
int CreateUnnamedIn(const std::string& dir) {
#ifdef O_TMPFILE
    if (NamedTempFileForced()) return -1;
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::access(ProcPath(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)dir;
    return -1;
#endif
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

int ReplacementFile::Open(const std::string& path, unsigned flags) {
    Abort();
    if (path.empty()) return ENOENT;
    if (flags & kWriteDevices) {
        if (const int named = NamedDescriptor(path); named >= 0) {
            m_fd = ::fcntl(named, F_DUPFD_CLOEXEC, 0);
            if (m_fd < 0) return errno;
            m_mode = Mode::Direct;
            return 0;
        }
    }
    m_target = FollowLinks(path);
    struct stat st {};
    m_bTargetExisted = ::stat(m_target.c_str(), &st) == 0;
    if (!m_bTargetExisted && errno != ENOENT) return errno;
    if (m_bTargetExisted && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        if (!(flags & kWriteDevices)) return kNotAFile;
        // A device or a pipe cannot be replaced, only written to; renaming a
        // file over /dev/null would be a disaster.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) return errno;
        m_mode = Mode::Direct;
        return 0;
    }
    // The rename would replace a read-only file; its owner made it read-only to keep it.
    if (m_bTargetExisted && ::access(m_target.c_str(), W_OK) != 0) return errno;
    const int err = CreateBeside(m_bTargetExisted ? &st : nullptr);
    if (err == 0) return 0;
    // A file the user may write, in a folder they may not add to.
    if (m_bTargetExisted && (err == EACCES || err == EPERM) && (flags & kInPlaceWhenLocked)) {
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) return errno;
        m_mode = Mode::InPlace;
        return 0;
    }
    return err;
}

int ReplacementFile::CreateBeside(const struct stat* existing) {
    const std::string dir = DirectoryOf(m_target);
    m_fd = CreateUnnamedIn(dir);
    if (m_fd >= 0) {
        m_mode = Mode::Unnamed;
    } else {
        std::string tempPath;
        m_fd = CreateTempBeside(dir, BaseNameOf(m_target), tempPath);
        if (m_fd < 0) return errno;
        m_temp = tempPath;
        m_mode = Mode::Named;
    }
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

int ReplacementFile::Reserve(Offset size) {
    if (m_mode != Mode::InPlace || size <= 0) return 0;
    const IgnoreFileSizeSignal guard;
    const int rc = ::posix_fallocate(m_fd, 0, static_cast<off_t>(size));
    // A file system that cannot reserve space is written all the same.
    return rc == EOPNOTSUPP || rc == EINVAL ? 0 : rc;
}

namespace {

// Links the file under one of `names` (the first that is free) and renames it
// over `target`; an errno value, or 0. Allocates nothing, so it may run in a
// child forked from a program with threads.
int LinkThenRename(const char* proc, const std::vector<std::string>& names, const char* target) {
    for (const std::string& temp : names) {
        if (::linkat(AT_FDCWD, proc, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        if (::rename(temp.c_str(), target) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            return err;
        }
        return 0;
    }
    return EEXIST;
}

}  // namespace

// Replacing a file that exists needs a name for the new one between link and
// rename. Those two calls run in a short-lived child process: a kill aimed at
// this program (kill -9, or the out-of-memory killer choosing the biggest
// process) cannot fall between them, and the child finishes the replacement.
int ReplacementFile::CommitUnnamed() {
    const std::string proc = ProcPath(m_fd);
    // A file that did not exist is simply linked in, which cannot leave anything behind.
    if (!m_bTargetExisted &&
        ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const std::string dir = DirectoryOf(m_target);
    const std::string base = BaseNameOf(m_target);
    std::vector<std::string> names;
    for (int k = 0; k < 16; ++k) names.push_back(TempNameBeside(dir, base));
    const pid_t child = ::fork();
    if (child < 0) return LinkThenRename(proc.c_str(), names, m_target.c_str());
    if (child == 0) ::_exit(LinkThenRename(proc.c_str(), names, m_target.c_str()));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return errno;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The child itself was killed: whatever it got done, the target is old or new.
    return ::access(m_target.c_str(), F_OK) == 0 ? EINTR : errno;
}

int ReplacementFile::Commit() {
    int err = 0;
    switch (m_mode) {
        case Mode::Closed:
            return EBADF;
        case Mode::Direct:
            err = ::close(m_fd) != 0 ? errno : 0;
            m_fd = -1;
            m_mode = Mode::Closed;
            return err;
        case Mode::InPlace: {
            // The new bytes may be shorter than the old ones.
            const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
            if (end < 0 || ::ftruncate(m_fd, end) != 0 || ::fsync(m_fd) != 0) err = errno;
            if (::close(m_fd) != 0 && err == 0) err = errno;
            m_fd = -1;
            m_mode = Mode::Closed;
            return err;
        }
        case Mode::Unnamed:
            if (::fsync(m_fd) != 0) err = errno;
            if (err == 0) err = CommitUnnamed();
            if (::close(m_fd) != 0 && err == 0) err = errno;
            m_fd = -1;
            break;
        case Mode::Named:
            if (::fsync(m_fd) != 0) err = errno;
            // On some file systems a failed write shows only at close.
            if (::close(m_fd) != 0 && err == 0) err = errno;
            m_fd = -1;
            if (err == 0 && ::rename(m_temp.c_str(), m_target.c_str()) != 0) err = errno;
            break;
    }
    if (err != 0) {
        Abort();
        return err;
    }
    m_temp.clear();
    m_mode = Mode::Closed;
    // Make the rename itself durable; the data is already safe either way.
    SyncDirectory(DirectoryOf(m_target));
    return 0;
}

void ReplacementFile::Abort() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
    m_mode = Mode::Closed;
}

RawWriteResult WriteRawFileAtomic(const std::string& path, const ByteString& bytes) {
    ReplacementFile out;
    if (const int err = out.Open(path, ReplacementFile::kInPlaceWhenLocked); err != 0) {
        if (err == ReplacementFile::kNotAFile) return WriteFailure(FileError::OpenFailed, 0);
        return WriteFailure(FileErrorFromErrno(err, FileStep::Opening), err);
    }
    if (const int err = out.Reserve(static_cast<Offset>(bytes.size())); err != 0)
        return WriteFailure(FileErrorFromErrno(err, FileStep::Transfer), err);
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
