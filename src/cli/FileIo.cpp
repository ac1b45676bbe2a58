#include "cli/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "cli/Messages.h"

namespace skarvel::cli {

namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a write to `path` should replace: a symbolic link is followed so
// the link stays a link and its target gets the new bytes.
std::string ResolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

// The descriptor a path such as /dev/stdout or /proc/self/fd/3 names, or -1.
// Such a path is the caller's open file: replacing what it resolves to would
// throw away what the shell put there before (a log appended to with >>).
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

// The temporary file being written, for removal when a signal ends the
// program half-way; only one output is open at a time.
char g_tempPath[PATH_MAX + 32];
volatile std::sig_atomic_t g_bTempLive = 0;

extern "C" void RemoveTempAndEnd(int sig) {
    if (g_bTempLive) ::unlink(g_tempPath);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void WatchTemp(const std::string& temp) {
    if (temp.size() >= sizeof g_tempPath) return;
    std::memcpy(g_tempPath, temp.c_str(), temp.size() + 1);
    g_bTempLive = 1;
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
}

}  // namespace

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

OutputFile::OutputFile(const std::string& path) {
    if (path.empty()) {
        m_fd = 1;
        m_name = kStdoutName;
        return;
    }
    m_name = path;
    if (const int fd = NamedDescriptor(path); fd >= 0) {
        m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0) throw IoError{m_name, errno};
        m_bDirect = true;
        return;
    }
    m_target = ResolveTarget(path);
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        // A device or a pipe cannot be replaced, only written to; renaming a
        // file over /dev/null would be a disaster.
        if (S_ISDIR(existing.st_mode)) throw IoError{m_name, EISDIR};
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0) throw IoError{m_name, errno};
        m_bDirect = true;
        return;
    }
    // Replacing by rename needs only the directory; a file the user may not
    // write to stays protected all the same.
    if (::access(m_target.c_str(), F_OK) == 0 && ::access(m_target.c_str(), W_OK) != 0) {
        throw IoError{m_name, errno};
    }
    m_temp = DirectoryOf(m_target) + "/.skarvel-repair.XXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0) {
        const int err = errno;
        m_temp.clear();
        throw IoError{m_name, err};
    }
    WatchTemp(m_temp);
    // mkstemp gives 0600. A new file gets what the user's umask allows; an
    // existing one keeps its permissions, as an editor's save does.
    mode_t mode = 0666;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
    struct stat st {};
    if (::stat(m_target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // Only possible for the owner or root; otherwise the new file is the user's.
        if (::fchown(m_fd, st.st_uid, st.st_gid) != 0) {
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        }
    }
    if (::fchmod(m_fd, mode) != 0) {
        const int err = errno;
        ::close(m_fd);
        g_bTempLive = 0;
        ::unlink(m_temp.c_str());
        m_temp.clear();
        throw IoError{m_name, err};
    }
}

OutputFile::~OutputFile() {
    if (m_bDirect) ::close(m_fd);
    if (m_temp.empty() || m_bDone) return;
    ::close(m_fd);
    g_bTempLive = 0;
    ::unlink(m_temp.c_str());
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

void OutputFile::Commit() {
    if (m_bDirect) {
        if (::close(m_fd) != 0) throw IoError{m_name, errno};
        m_bDirect = false;
        return;
    }
    if (m_temp.empty()) return;
    if (::fsync(m_fd) != 0) throw IoError{m_name, errno};
    const int rc = ::close(m_fd);
    m_bDone = true;
    const bool bRenamed = rc == 0 && ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    const int err = errno;
    g_bTempLive = 0;
    if (!bRenamed) {
        ::unlink(m_temp.c_str());
        throw IoError{m_name, err};
    }
    // Make the rename itself durable; a failure here loses nothing already renamed.
    const int dir = ::open(DirectoryOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace skarvel::cli
