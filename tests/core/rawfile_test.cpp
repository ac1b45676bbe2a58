#include "doc/RawFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "framework/DocNames.h"
#include "framework/Messages.h"

namespace fs = std::filesystem;
using namespace skarvel;

namespace {

class RawFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "rawfile.XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        // Traversable by the unprivileged child some tests run.
        fs::permissions(m_dir, fs::perms(0755));
    }
    void TearDown() override {
        for (auto& e : fs::recursive_directory_iterator(m_dir))
            if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms(0755));
        fs::remove_all(m_dir);
    }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    static void Put(const std::string& path, const ByteString& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static ByteString Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::set<std::string> Entries(const fs::path& dir) {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    }

    fs::path m_dir;
};

// Runs fn in a child process, dropped to an ordinary user when we are root (root
// ignores file permissions), with any resource limit set up by prepare. Returns
// fn's result, or -1 when the child died.
int InChild(const std::function<int()>& fn, const std::function<void()>& prepare = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (prepare) prepare();
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The disk filling in the middle of a write: a file-size limit stands in.
void LimitFileSize() {
    const rlimit lim{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
}

// Packs a write result into an exit status: the cause, plus 100 when it succeeded.
int Code(const RawWriteResult& r) { return static_cast<int>(r.cause) + (r.ok ? 100 : 0); }
int Code(const RawReadResult& r) { return static_cast<int>(r.cause) + (r.ok ? 100 : 0); }
int Code(FileError cause) { return static_cast<int>(cause); }

ByteString EveryByte() {
    ByteString bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += "\x1b$B$3$s\x1b(B\r\nline\r\n";
    bytes += std::string(1, '\0');
    return bytes;
}

}  // namespace

TEST_F(RawFileTest, EveryByteSurvivesSaveAndOpen) {
    for (const ByteString& bytes : {EveryByte(), ByteString()}) {
        const std::string path = Path("doc");
        ASSERT_TRUE(WriteRawFileAtomic(path, bytes).ok);
        EXPECT_EQ(Get(path), bytes);
        const RawReadResult r = ReadRawFile(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.bytes, bytes);
    }
}

TEST_F(RawFileTest, LimitIsExactAndNeverPartlyLoaded) {
    struct Case {
        Offset size;
        bool ok;
    } cases[] = {{65533, true}, {65534, true}, {65535, false}, {200000, false}};
    for (const auto& c : cases) {
        const ByteString bytes(static_cast<std::size_t>(c.size), 'x');
        Put(Path("big"), bytes);
        const RawReadResult r = ReadRawFile(Path("big"));
        EXPECT_EQ(r.ok, c.ok) << c.size;
        EXPECT_EQ(r.cause, c.ok ? FileError::None : FileError::TooLarge) << c.size;
        EXPECT_EQ(r.bytes.size(), c.ok ? bytes.size() : 0u) << c.size;
    }
}

// A file whose size says nothing about its content (here one that reports 0
// bytes) must still be refused once more bytes arrive than the limit allows.
TEST_F(RawFileTest, FileGrowingPastTheLimitWhileReadIsTooLarge) {
    const RawReadResult small = ReadRawFile("/proc/self/status", 16);
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.cause, FileError::TooLarge);
    EXPECT_TRUE(small.bytes.empty());
    const RawReadResult whole = ReadRawFile("/proc/self/status");
    EXPECT_TRUE(whole.ok);
    EXPECT_NE(whole.bytes.find("Name:"), std::string::npos);
}

TEST_F(RawFileTest, NonRegularFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    fs::create_directory(Path("dir"));
    // A blocking open of a FIFO without writer would wait forever: let the
    // alarm turn that into a failure rather than a hung test run.
    ::alarm(20);
    for (const std::string& path :
         {Path("fifo"), Path("dir"), std::string("/dev/zero"), std::string("/dev/null")}) {
        const RawReadResult r = ReadRawFile(path);
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.cause, FileError::OpenFailed) << path;
        EXPECT_EQ(FileErrorMessage(FileOperation::Open, r.cause, path), "Failed to open document.");
    }
    ::alarm(0);
}

TEST_F(RawFileTest, OpenFailuresNameTheirCause) {
    Put(Path("plain"), "abc");
    Put(Path("secret"), "abc");
    ::chmod(Path("secret").c_str(), 0000);
    EXPECT_EQ(ReadRawFile(Path("missing")).cause, FileError::NotFound);
    EXPECT_EQ(ReadRawFile(Path("plain") + "/below").cause, FileError::NotFound);
    const std::string secret = Path("secret");
    EXPECT_EQ(InChild([&] { return Code(ReadRawFile(secret)); }), Code(FileError::AccessDenied));
}

TEST_F(RawFileTest, SaveKeepsPermissionsAndFollowsLinks) {
    const std::string path = Path("doc");
    Put(path, "old");
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteRawFileAtomic(path, "new").ok);
    EXPECT_EQ(Get(path), "new");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));

    fs::create_symlink("doc", Path("link"));
    ASSERT_TRUE(WriteRawFileAtomic(Path("link"), "via link").ok);
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_EQ(Get(path), "via link");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));

    // A new file gets what the umask allows, not the temporary file's private mode.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteRawFileAtomic(Path("fresh"), "x").ok);
    ::umask(mask);
    EXPECT_EQ(fs::status(Path("fresh")).permissions() & fs::perms::all, fs::perms(0644));
    EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"doc", "link", "fresh"}));
}

// A link to a file not made yet names where the document goes; the save
// creates that file and the link stays a link.
TEST_F(RawFileTest, SaveThroughDanglingLinkCreatesItsTarget) {
    fs::create_directory(Path("sub"));
    fs::create_symlink("sub/later", Path("link"));
    fs::create_symlink("link", Path("chain"));
    ASSERT_TRUE(WriteRawFileAtomic(Path("chain"), "first").ok);
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_TRUE(fs::is_symlink(Path("chain")));
    EXPECT_EQ(Get(Path("sub/later")), "first");
    EXPECT_EQ(Entries(Path("sub")), std::set<std::string>{"later"});
}

// The editor's save killed at any moment (no handler can run): the file is the
// old text or the new one, and no temporary file is left in the folder. The
// named fallback can leave its temporary file, but never a damaged target.
TEST_F(RawFileTest, KilledSaveLeavesOldOrNewAndNothingElse) {
    const std::string path = Path("doc");
    const ByteString a(60000, 'a'), b = EveryByte() + ByteString(50000, 'b');
    std::mt19937 rng(3);
    // The link and rename run in a child of the writer, which finishes them after
    // the writer is killed: adopt such orphans and wait for them before looking.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const bool bNamed : {false, true}) {
        Put(path, a);
        for (int run = 0; run < 40; ++run) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (bNamed) ::setenv("SKARVEL_NAMED_TEMP_FILE", "1", 1);
                for (int i = 0;; ++i) WriteRawFileAtomic(path, i % 2 ? a : b);
            }
            ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(rng));
            ::kill(pid, SIGKILL);
            while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
            }
            const ByteString now = Get(path);
            EXPECT_TRUE(now == a || now == b) << "run " << run << ": " << now.size() << " bytes";
            if (!bNamed) {
                EXPECT_EQ(Entries(m_dir), std::set<std::string>{"doc"}) << "run " << run;
            }
        }
        for (auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename() != "doc") fs::remove(e.path());
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The named temporary file that stands in where unnamed ones cannot be made:
// same permissions, links and clean-up.
TEST_F(RawFileTest, NamedFallbackReplacesAndCleansUp) {
    ::setenv("SKARVEL_NAMED_TEMP_FILE", "1", 1);
    const std::string path = Path("doc");
    Put(path, "old");
    ::chmod(path.c_str(), 0646);
    fs::create_symlink("doc", Path("link"));
    EXPECT_TRUE(WriteRawFileAtomic(Path("link"), EveryByte()).ok);
    EXPECT_EQ(Get(path), EveryByte());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0646));
    // The child below may run as another user, who must be able to write here.
    ::chmod(m_dir.c_str(), 0777);
    EXPECT_EQ(InChild([&] { return Code(WriteRawFileAtomic(path, ByteString(64 * 1024, 'y'))); },
                      LimitFileSize),
              Code(FileError::DiskFull));
    ::unsetenv("SKARVEL_NAMED_TEMP_FILE");
    EXPECT_EQ(Get(path), EveryByte());
    EXPECT_EQ(Entries(m_dir), (std::set<std::string>{"doc", "link"}));
}

// Each failed save leaves the file on disk exactly as it was and no temporary file.
TEST_F(RawFileTest, FailedSaveLeavesOriginalUntouched) {
    const std::string path = Path("doc");
    const ByteString original = "the user's only copy\r\n";
    Put(path, original);
    const ByteString big(64 * 1024, 'y');

    // Read-only directory: no temporary file can be made, and the file may not
    // be written in place either (it is read-only too, so the outcome is the
    // same whether the child runs as the file's owner or as another user).
    ::chmod(m_dir.c_str(), 0555);
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(InChild([&] { return Code(WriteRawFileAtomic(path, "new")); }),
              Code(FileError::AccessDenied));
    ::chmod(m_dir.c_str(), 0777);

    // Read-only file in a writable directory: renaming over it would be allowed,
    // but the file was made read-only to keep it.
    ::chmod(path.c_str(), 0444);
    EXPECT_EQ(InChild([&] { return Code(WriteRawFileAtomic(path, "new")); }),
              Code(FileError::AccessDenied));
    ::chmod(path.c_str(), 0666);

    // The disk fills in the middle of the write (a file-size limit stands in;
    // its signal must not end the program).
    EXPECT_EQ(InChild([&] { return Code(WriteRawFileAtomic(path, big)); }, LimitFileSize),
              Code(FileError::DiskFull));

    EXPECT_EQ(Get(path), original);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"doc"});

    EXPECT_EQ(WriteRawFileAtomic(Path("nodir") + "/doc", "x").cause, FileError::NotFound);
    fs::create_directory(Path("dir"));
    const RawWriteResult onDir = WriteRawFileAtomic(Path("dir"), "x");
    EXPECT_EQ(onDir.cause, FileError::OpenFailed);
    EXPECT_EQ(FileErrorMessage(FileOperation::Save, onDir.cause, Path("dir")), "Invalid filename.");
    EXPECT_TRUE(fs::is_empty(Path("dir")));
}

TEST_F(RawFileTest, WritableFileInLockedDirectoryIsSavedInPlace) {
    // The user may write the file but not add files beside it (a shared
    // folder): no temporary file can be made, yet the save must not fail.
    const std::string path = Path("doc");
    const ByteString original = "the user's only copy, longer than the new text\r\n";
    Put(path, original);
    ::chmod(path.c_str(), 0666);
    ::chmod(m_dir.c_str(), 0555);
    const ByteString fresh = EveryByte();
    EXPECT_EQ(InChild([&] { return Code(WriteRawFileAtomic(path, fresh)); }), 100);
    EXPECT_EQ(Get(path), fresh);
    // Room for the whole text is taken before the first byte is overwritten,
    // so a full disk still leaves the old text as it was.
    EXPECT_EQ(InChild([&] { return Code(WriteRawFileAtomic(path, ByteString(64 * 1024, 'y'))); },
                      LimitFileSize),
              Code(FileError::DiskFull));
    EXPECT_EQ(Get(path), fresh);
    EXPECT_EQ(Entries(m_dir), std::set<std::string>{"doc"});
    ::chmod(m_dir.c_str(), 0755);
}

// A real full file system, where mounting is allowed.
TEST_F(RawFileTest, FullFileSystemLeavesOriginalUntouched) {
    const std::string mnt = Path("mnt");
    fs::create_directory(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string path = mnt + "/doc";
    Put(path, "original");
    const RawWriteResult r = WriteRawFileAtomic(path, ByteString(256 * 1024, 'z'));
    EXPECT_EQ(r.cause, FileError::DiskFull);
    EXPECT_EQ(FileErrorMessage(FileOperation::Save, r.cause, path),
              "Destination disk drive is full.");
    EXPECT_EQ(Get(path), "original");
    EXPECT_EQ(Entries(mnt), std::set<std::string>{"doc"});
    ::umount(mnt.c_str());
}

TEST(FileErrorTest, ErrnoGroups) {
    struct Case {
        int error;
        FileError opening, transfer;
    } cases[] = {
        {ENOENT, FileError::NotFound, FileError::NotFound},
        {ENOTDIR, FileError::NotFound, FileError::NotFound},
        {EACCES, FileError::AccessDenied, FileError::AccessDenied},
        {EROFS, FileError::AccessDenied, FileError::AccessDenied},
        {ETXTBSY, FileError::AccessDenied, FileError::AccessDenied},
        {ENOSPC, FileError::DiskFull, FileError::DiskFull},
        {EDQUOT, FileError::DiskFull, FileError::DiskFull},
        {EFBIG, FileError::DiskFull, FileError::DiskFull},
        {EMFILE, FileError::Generic, FileError::Generic},
        {ENFILE, FileError::Generic, FileError::Generic},
        {EIO, FileError::Generic, FileError::Generic},
        {ESPIPE, FileError::Generic, FileError::Generic},
        {ENAMETOOLONG, FileError::OpenFailed, FileError::Other},
        {ELOOP, FileError::OpenFailed, FileError::Other},
        {ENOMEM, FileError::OpenFailed, FileError::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileErrorFromErrno(c.error, FileStep::Opening), c.opening) << c.error;
        EXPECT_EQ(FileErrorFromErrno(c.error, FileStep::Transfer), c.transfer) << c.error;
    }
}

// Open and save share some texts and differ in others; a mix-up shows the user
// a message about the wrong operation.
TEST(FileErrorTest, MessagesForOpenAndSave) {
    const std::string p = "/home/u/mail.txt";
    struct Case {
        FileError cause;
        const char* open;
        const char* save;
    } cases[] = {
        {FileError::TooLarge, "The file is too large to open.", "Failed to save document."},
        {FileError::NotFound,
         "/home/u/mail.txt\nCannot find this file.\nPlease verify that the correct path and file "
         "name are given.",
         "/home/u/mail.txt\nCannot find this file.\nPlease verify that the correct path and file "
         "name are given."},
        {FileError::AccessDenied,
         "Unable to read from /home/u/mail.txt, it is opened by someone else.",
         "Unable to write to /home/u/mail.txt, it is read-only or opened by someone else."},
        {FileError::DiskFull, "Destination disk drive is full.", "Destination disk drive is full."},
        {FileError::Generic, "An unexpected error occurred while reading /home/u/mail.txt.",
         "An unexpected error occurred while writing /home/u/mail.txt."},
        {FileError::EndOfFile, "Unexpected file format.", "Failed to save document."},
        {FileError::OpenFailed, "Failed to open document.", "Invalid filename."},
        {FileError::Other, "Failed to open document.", "Failed to save document."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileErrorMessage(FileOperation::Open, c.cause, p), c.open);
        EXPECT_EQ(FileErrorMessage(FileOperation::Save, c.cause, p), c.save);
    }
    EXPECT_EQ(FormatMessage(MessageText(MessageId::SaveChanges), "email_1"),
              "Save Changes to email_1?");
}

TEST(DocNamesTest, ProposedSaveName) {
    struct Case {
        const char *path, *title, *proposed;
    } cases[] = {
        {"", "email_1", "email_1"},
        {"", "email_123", "email_12"},  // 8 characters at most
        {"", "a b", "a"},
        {"", "a#b", "a"},
        {"", "a%b", "a"},
        {"", "a;b", "a"},
        {"", "a/b", "a"},
        {"", "a\\b", "a"},
        {"", "abcdefgh ij", "abcdefgh"},  // the cut comes first, the blank after it is gone
        {"", "#lead", ""},
        {"", "mail.txt", "mail.txt"},  // no extension added or removed
        {"", "\xc3\xa9t\xc3\xa9_mail_x", "\xc3\xa9t\xc3\xa9_mail"},  // characters, not bytes
        {"/tmp/a b/c#d.txt", "c#d.txt", "/tmp/a b/c#d.txt"},         // a path is used whole
    };
    for (const auto& c : cases) EXPECT_EQ(ProposedSaveName(c.path, c.title), c.proposed) << c.title;

    EXPECT_EQ(SaveQuestionName("/x/y", "y"), "/x/y");
    EXPECT_EQ(SaveQuestionName("", "email_2"), "email_2");
    EXPECT_EQ(SaveQuestionName("", ""), "Untitled");
}
