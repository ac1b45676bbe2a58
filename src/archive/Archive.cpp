/*
 * Reads mail archives in batches of whole messages and repairs them on several threads while the
 * output keeps the archive's order. MboxSource reads an mbox stream front to back.
 * RangedMboxSource hands out byte ranges of a seekable mbox and leaves the reading to Load.
 * MaildirSource reads one file per message from cur and new. RunOrdered calls a source's Next
 * under one lock, runs Load and the work function in parallel, and passes finished batches to the
 * sink strictly by sequence number. RepairBatch repairs one batch's messages into pieces and
 * report lines; PlanShards and ShardOf split an archive into shards at message boundaries.
 */
#include "archive/Archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "archive/Mbox.h"
#include "archive/Report.h"

namespace skarvel::archive {

namespace {

// End offset meaning "read until end of file": ReadMore does not clamp the request, and such a
// source stops only at a short or empty read.
constexpr std::uint64_t kToEnd = UINT64_MAX;

// Reads up to n bytes in a loop, because read and pread may return less than asked. pread at
// at+got leaves the file offset untouched, while read continues from the current offset, which
// also serves pipes. An interrupted call is retried; any other error throws FileFailure with the
// name and errno. The result is below n only at end of file: asking for 10 and getting 6, then 0,
// returns 6.
std::size_t ReadFully(int fd, char* p, std::size_t n, const std::string& name, bool bPositioned,
                      std::uint64_t at) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t k = bPositioned ? ::pread(fd, p + got, n - got, static_cast<off_t>(at + got))
                                      : ::read(fd, p + got, n - got);
        if (k < 0) {
            if (errno == EINTR) continue;
            throw FileFailure{name, errno};
        }
        if (k == 0) break;
        got += static_cast<std::size_t>(k);
    }
    return got;
}

// Reads a whole file into memory in 64 KiB chunks. An open or read failure throws FileFailure, and
// on a read error the descriptor is closed first.
std::string ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileFailure{path, errno};
    std::string bytes;
    struct stat st {};
    // Only a regular file has a known size, so only then is the string reserved once; otherwise it
    // grows as it is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(st.st_size);
    char buffer[65536];
    for (;;) {
        const ssize_t k = ::read(fd, buffer, sizeof buffer);
        if (k < 0) {
            if (errno == EINTR) continue;
            // errno is copied first because close may overwrite it.
            const int err = errno;
            ::close(fd);
            throw FileFailure{path, err};
        }
        if (k == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(k));
    }
    ::close(fd);
    return bytes;
}

// stat follows symbolic links, and any stat failure counts as not a directory.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// begin is the file offset of the first byte to read. The opening-line check applies only to a
// stream that starts at offset 0, so any other begin marks it as done.
MboxSource::MboxSource(int fd, std::string name, std::uint64_t begin, std::uint64_t end,
                       bool bSeekable, std::size_t batchBytes)
    : m_fd(fd),
      m_name(std::move(name)),
      m_pos(begin),
      m_end(end),
      m_bSeekable(bSeekable),
      m_batchBytes(batchBytes),
      m_carryOffset(begin),
      m_bChecked(begin != 0) {}

// Appends at most want bytes to data and returns the count; once the end has been reached it
// returns 0 without reading.
std::size_t MboxSource::ReadMore(std::string& data, std::size_t want) {
    if (m_bEof) return 0;
    // Keeps the read inside the range: with m_pos 90, m_end 100 and want 64, only 10 bytes are
    // read.
    if (m_end != kToEnd)
        want = static_cast<std::size_t>(std::min<std::uint64_t>(want, m_end - m_pos));
    const std::size_t old = data.size();
    data.resize(old + want);
    const std::size_t got = ReadFully(m_fd, data.data() + old, want, m_name, m_bSeekable, m_pos);
    data.resize(old + got);
    m_pos += got;
    // ReadFully stops short only at end of file, so a short read means the end; reaching m_end
    // ends the range the same way.
    if (got < want || got == 0 || m_pos == m_end) m_bEof = true;
    return got;
}

// Fills batch with complete messages, starting with the incomplete last message kept in m_carry by
// the previous call, and returns false once no bytes are left. batch.ends holds each message's end
// index in batch.data, and batch.offset is the file offset of index 0.
bool MboxSource::Next(Batch& batch) {
    batch.data.assign(m_carry);  // into the batch's own buffer, which is kept from run to run
    batch.offset = m_carryOffset;
    batch.firstNumber = m_nextNumber;
    batch.ends.clear();
    std::string& data = batch.data;
    // Tops the data up to m_batchBytes; a carry that is already that long is used as it is.
    if (data.size() < m_batchBytes) ReadMore(data, m_batchBytes - data.size());
    // At offset 0 only: at least five bytes are gathered, unless the file ends first, before
    // asking whether the data opens a message. An empty file passes this check and ends at the
    // next one.
    if (!m_bChecked) {
        while (data.size() < 5 && !m_bEof) ReadMore(data, 5);
        m_bChecked = true;
        if (!data.empty() && !OpensMessage(data, 0)) {
            throw FormatFailure{FormatProblem::NotMbox, m_name};
        }
    }
    if (data.empty()) return false;
    // Index 0 always starts a message, being either the file's start or the carried message, so
    // the scan begins at 1.
    std::vector<std::size_t> starts{0};
    std::size_t scanFrom = 1;
    for (;;) {
        for (std::size_t at = FindMessageStart(data, scanFrom); at != std::string::npos;
             at = FindMessageStart(data, at + 1)) {
            // The rescan overlaps earlier data, so only starts past the last one are kept.
            if (at > starts.back()) starts.push_back(at);
        }
        // A "From " cut by the end of the data is found on the next scan.
        scanFrom = std::max<std::size_t>(starts.back() + 1, data.size() > 5 ? data.size() - 5 : 1);
        // Two starts mean at least one complete message. Otherwise more is read, at least as much
        // as is already held, so the buffer at least doubles each round: 1 MiB grows to 2, 4 and
        // then 8 MiB.
        if (m_bEof || starts.size() > 1) break;
        // One message larger than a batch: read on until it ends.
        ReadMore(data, std::max(m_batchBytes, data.size()));
    }
    // Before end of file, the last start opens a message that may run past the data, so that
    // message is cut off and carried to the next call.
    std::size_t cut = data.size();
    if (!m_bEof) {
        cut = starts.back();
        starts.pop_back();
    }
    // Each later start ends the message before it. Example: 300 bytes with starts 0, 120 and 250,
    // not at end: ends are 120 and 250, bytes 250 to 300 are carried, and m_carryOffset becomes
    // batch.offset + 250.
    for (std::size_t k = 1; k < starts.size(); ++k) batch.ends.push_back(starts[k]);
    batch.ends.push_back(cut);
    m_carry.assign(data, cut, std::string::npos);
    data.resize(cut);
    m_carryOffset = batch.offset + cut;
    m_nextNumber += batch.ends.size();
    return true;
}

// A batch size below 1 is raised to 1 so that Next always moves forward.
RangedMboxSource::RangedMboxSource(int fd, std::string name, std::uint64_t begin, std::uint64_t end,
                                   std::size_t batchBytes)
    : m_fd(fd),
      m_name(std::move(name)),
      m_begin(begin),
      m_next(begin),
      m_end(end),
      m_batchBytes(std::max<std::size_t>(batchBytes, 1)) {}

// Reads nothing and so is cheap under RunOrdered's lock: it only marks the next range of up to
// m_batchBytes bytes and keeps the range's length in ends[0] for Load.
bool RangedMboxSource::Next(Batch& batch) {
    if (m_next >= m_end) return false;
    batch.offset = m_next;
    batch.firstNumber = 1;
    // How many messages the earlier ranges hold is unknown until they are loaded, so numbering
    // starts at 1 and RunOrdered renumbers the report when writing.
    batch.bNumberLater = true;
    batch.ends.assign(
        1, static_cast<std::size_t>(std::min<std::uint64_t>(m_batchBytes, m_end - m_next)));
    m_next += batch.ends[0];
    return true;
}

// Reads every message whose start lies in the batch's range, each in full even when it runs past
// the range's end. The next range skips the bytes before its own first start, so each message
// belongs to exactly the range its start falls in.
void RangedMboxSource::Load(Batch& batch) {
    const std::uint64_t rangeBegin = batch.offset;
    const std::uint64_t rangeEnd = rangeBegin + batch.ends[0];
    batch.ends.clear();
    // Three bytes before the range tell whether a "From " at its start opens a message.
    const std::uint64_t from = rangeBegin - std::min<std::uint64_t>(rangeBegin, 3);
    std::string& data = batch.data;
    std::uint64_t readTo = from;
    // Appends file bytes from readTo up to upTo, never past m_end, and returns false when nothing
    // more could be read.
    auto readMore = [&](std::uint64_t upTo) {
        upTo = std::min(upTo, m_end);
        const std::size_t old = data.size();
        data.resize(old + static_cast<std::size_t>(upTo - readTo));
        const std::size_t got =
            ReadFully(m_fd, data.data() + old, data.size() - old, m_name, true, readTo);
        data.resize(old + got);
        readTo += got;
        return got > 0;
    };
    data.clear();
    // "From " past the end of the range, so a message starting on its last byte is seen.
    readMore(rangeEnd + 5);
    const auto at = [&](std::uint64_t offset) { return static_cast<std::size_t>(offset - from); };
    std::size_t first;
    // At file offset 0 the data must open with a message, or the file is not mbox; an empty file
    // passes.
    if (rangeBegin == m_begin) {
        first = at(rangeBegin);  // the source starts where a message starts
        if (rangeBegin == 0 && !data.empty() && !OpensMessage(data, 0)) {
            throw FormatFailure{FormatProblem::NotMbox, m_name};
        }
    } else {
        // Any other range skips to its first start at or after rangeBegin; when there is none,
        // that counts as past the range.
        first = FindMessageStart(data, at(rangeBegin));
        if (first == std::string::npos) first = data.size();
    }
    // A range with no start of its own yields no bytes and no ends, so it adds no messages to the
    // count.
    if (first >= at(rangeEnd)) {  // no message starts in this range
        data.clear();
        batch.offset = rangeEnd;
        return;
    }
    // Every message that starts in the range, the last one to its end.
    std::size_t last = first;  // the last start found
    std::size_t scanFrom = first + 1;
    std::size_t stop = std::string::npos;
    // Each start inside the range ends the message before it; the first start at or past rangeEnd
    // ends the last message and stops the scan.
    for (;;) {
        for (std::size_t s = FindMessageStart(data, scanFrom); s != std::string::npos;
             s = FindMessageStart(data, s + 1)) {
            if (s >= at(rangeEnd)) {
                stop = s;
                break;
            }
            batch.ends.push_back(s);
            last = s;
        }
        if (stop != std::string::npos || readTo >= m_end) break;
        // A "From " cut by the end of what was read is found once more is read.
        const std::size_t old = data.size();
        // Grows as in MboxSource::Next, then rescans the last five bytes already held, but never
        // before the last start plus one.
        if (!readMore(readTo + std::max(m_batchBytes, data.size()))) break;
        scanFrom = std::max(last + 1, old > 5 ? old - 5 : std::size_t{1});
    }
    // With no later start, the last message runs to the end of the source.
    if (stop == std::string::npos) stop = data.size();
    batch.ends.push_back(stop);
    data.resize(stop);
    // Drops the bytes before the first start and makes ends relative to it. Example: range at
    // 1000, so from is 997; first found at index 53 gives batch.offset 1050, and an end at index
    // 253 becomes 200.
    data.erase(0, first);
    for (std::size_t& e : batch.ends) e -= first;
    batch.offset = from + first;
}

// A directory counts as a maildir when it has a cur or a new subdirectory.
bool IsMaildir(const std::string& path) {
    return IsDirectory(path + "/cur") || IsDirectory(path + "/new");
}

// Lists the message files once, cur before new and each sorted by name, so order and numbering
// repeat on every run over unchanged directories; sizes are kept beside the names and summed into
// m_total.
MaildirSource::MaildirSource(std::string dir, std::size_t batchBytes)
    : m_dir(std::move(dir)), m_batchBytes(batchBytes) {
    if (!IsMaildir(m_dir)) throw FormatFailure{FormatProblem::NotMaildir, m_dir};
    for (const char* sub : {"cur", "new"}) {
        const std::string path = m_dir + "/" + sub;
        DIR* d = ::opendir(path.c_str());
        if (d == nullptr) {
            // One of the two may be missing, since IsMaildir needs only the other.
            if (errno == ENOENT) continue;
            throw FileFailure{path, errno};
        }
        std::vector<std::pair<std::string, std::uint64_t>> names;
        while (const dirent* e = ::readdir(d)) {
            // Names starting with a dot, . and .. among them, are skipped.
            if (e->d_name[0] == '.') continue;
            const std::string file = std::string(sub) + "/" + e->d_name;
            struct stat st {};
            // stat follows links; anything that is not a regular file, or is gone since the
            // listing, is left out.
            if (::stat((m_dir + "/" + file).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            m_total += static_cast<std::uint64_t>(st.st_size);
            names.emplace_back(file, static_cast<std::uint64_t>(st.st_size));
        }
        ::closedir(d);
        std::sort(names.begin(), names.end());
        for (auto& [file, size] : names) {
            m_files.push_back(std::move(file));
            m_sizes.push_back(size);
        }
    }
}

// Shard k of n, counted from 1, as a half-open range of message indices. Example: 10 messages in 3
// shards give [0,3), [3,6) and [6,10), which join up and together cover every message.
std::pair<std::size_t, std::size_t> MaildirSource::ShardOf(std::size_t messages, unsigned k,
                                                           unsigned n) {
    return {messages * (k - 1) / n, messages * k / n};
}

// Keeps only this shard's files and sizes, and recomputes m_total for them.
void MaildirSource::KeepShard(unsigned k, unsigned n) {
    const auto [first, end] = ShardOf(m_files.size(), k, n);
    m_files.assign(m_files.begin() + first, m_files.begin() + end);
    m_sizes.assign(m_sizes.begin() + first, m_sizes.begin() + end);
    m_total = 0;
    for (const std::uint64_t size : m_sizes) m_total += size;
}

// Batches whole files: ends holds each file's cumulative end in data, files holds each name
// relative to the maildir, and firstNumber is the 1-based index of the first file.
bool MaildirSource::Next(Batch& batch) {
    batch.data.clear();
    batch.ends.clear();
    batch.files.clear();
    batch.offset = 0;
    batch.firstNumber = m_next + 1;
    // Each batch takes at least one file, even one larger than m_batchBytes; further files are
    // added only while the data stays below that size.
    while (m_next < m_files.size() && (batch.files.empty() || batch.data.size() < m_batchBytes)) {
        batch.data += ReadWholeFile(m_dir + "/" + m_files[m_next]);
        batch.ends.push_back(batch.data.size());
        batch.files.push_back(m_files[m_next]);
        ++m_next;
    }
    return !batch.files.empty();
}

void RepairBatch(Batch& batch, ArchiveFormat format, const MessageRepair& repair) {
    batch.pieces.clear();
    batch.pieceEnds.clear();
    batch.repaired.clear();
    batch.report.clear();
    batch.stats = {};
    batch.stats.inputBytes = batch.data.size();
    MessageResult result;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < batch.ends.size(); ++k) {
        const std::size_t end = batch.ends[k];
        const std::string_view record = std::string_view(batch.data).substr(begin, end - begin);
        MboxRecord parts;
        // An mbox record is split into its From line, the message and the trailing separator, and
        // only the message is repaired; a maildir file is the message.
        if (format == ArchiveFormat::Mbox) {
            parts = SplitRecord(record);
        } else {
            parts.message = record;
        }
        // The message follows the From line directly within the record.
        const std::size_t messageAt = begin + parts.fromLine.size();
        result = {};
        repair(parts.message, result);
        std::string_view note = result.note != nullptr ? result.note : "";
        // In an mbox, a repair must not change where messages begin. A repair that would merge the
        // message into the next one is dropped; repaired lines that now start with "From " are
        // quoted instead.
        if (result.changed && format == ArchiveFormat::Mbox) {
            if (WouldJoinNext(parts.message, result.bytes)) {
                result = {};
                note = "kept as it was: the repair removed the line end before the next message";
            } else if (QuoteNewFromLines(result.bytes) > 0) {
                note = "\">\" put before the lines the repair made start with \"From \"";
            }
        }
        std::vector<Piece>& out = batch.pieces;
        if (!parts.fromLine.empty()) out.push_back({false, begin, parts.fromLine.size()});
        if (result.changed) {
            out.push_back({true, batch.repaired.size(), result.bytes.size()});
            batch.repaired += result.bytes;
            ++batch.stats.changed;
            batch.stats.bytesChanged += result.bytesChanged;
        } else {
            out.push_back({false, messageAt, parts.message.size()});
        }
        if (!parts.separator.empty()) {
            out.push_back({false, messageAt + parts.message.size(), parts.separator.size()});
        }
        batch.pieceEnds.push_back(out.size());
        MessagePlace place;
        // Messages are numbered on from firstNumber and placed by file offset; maildir messages
        // also carry their file name.
        place.number = batch.firstNumber + k;
        place.offset = batch.offset + begin;
        if (format == ArchiveFormat::Maildir) place.file = batch.files[k];
        AppendReportLine(batch.report, place, parts.message, result, note);
        begin = end;
    }
    batch.stats.messages = batch.ends.size();
}

namespace {

// Report lines made before the batch's first number was known count from 1.
void NumberReport(Batch& batch, std::uint64_t first) {
    batch.firstNumber = first;
    std::string numbered;
    numbered.reserve(batch.report.size() + 16 * batch.ends.size());
    std::string_view rest = batch.report;
    // Gives one number per line, in order, so lines and messages must match one to one; a last
    // line without a newline is numbered too.
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::size_t n = eol == std::string_view::npos ? rest.size() : eol + 1;
        RenumberReportLine(rest.substr(0, n), first++, numbered);
        rest.remove_prefix(n);
    }
    batch.report.swap(numbered);
}

}  // namespace

// Runs work on up to threads batches at once while sink takes them one at a time on the calling
// thread, in the order Next produced them. At most inFlight batches are read but not yet written,
// which bounds memory. The first exception from the source, work or sink stops every thread and is
// rethrown once all are joined.
void RunOrdered(BatchSource& source, const std::function<void(Batch&)>& work,
                const std::function<void(Batch&)>& sink, unsigned threads, unsigned inFlight) {
    threads = std::max(1u, threads);
    inFlight = std::max(inFlight, threads);
    std::mutex m;
    std::condition_variable changed;
    std::uint64_t nextRead = 0;
    std::uint64_t nextWrite = 0;
    std::map<std::uint64_t, std::unique_ptr<Batch>> done;
    // Written batches come back for reuse: their buffers are already sized and
    // paged in, which matters at a gigabyte a second.
    std::vector<std::unique_ptr<Batch>> spare;
    bool bEnded = false;
    bool bStop = false;
    unsigned running = threads;
    std::uint64_t messages = 0;  // written so far
    std::exception_ptr failure;
    auto worker = [&] {
        std::unique_lock lock(m);
        for (;;) {
            // Waits for a free slot; nextRead - nextWrite counts the batches taken but not yet
            // written.
            changed.wait(lock, [&] { return bStop || bEnded || nextRead - nextWrite < inFlight; });
            if (bStop || bEnded) break;
            std::unique_ptr<Batch> batch;
            if (spare.empty()) {
                batch = std::make_unique<Batch>();
            } else {
                batch = std::move(spare.back());
                spare.pop_back();
            }
            // Sequence numbers follow the order of the Next calls, which the lock keeps one at a
            // time.
            const std::uint64_t seq = nextRead++;
            try {
                // Reading stays in order under the lock; the repair runs outside it.
                if (!source.Next(*batch)) {
                    bEnded = true;
                    // No batch was made, so the number is given back and the writer never waits
                    // for it.
                    --nextRead;
                    break;
                }
                lock.unlock();
                source.Load(*batch);
                work(*batch);
                lock.lock();
            } catch (...) {
                if (!lock.owns_lock()) lock.lock();
                // Only the first failure is kept; bStop makes the writer and the other workers
                // give up.
                if (!failure) failure = std::current_exception();
                bStop = true;
                break;
            }
            // Finished batches may arrive out of order; done holds them until their turn.
            done.emplace(seq, std::move(batch));
            changed.notify_all();
        }
        --running;
        changed.notify_all();
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(worker);
    try {
        std::unique_lock lock(m);
        for (;;) {
            // Wakes when the next batch in order is done, on a failure, or when every worker has
            // ended.
            changed.wait(lock,
                         [&] { return bStop || done.count(nextWrite) > 0 || (running == 0); });
            if (bStop) break;
            auto it = done.find(nextWrite);
            if (it == done.end()) break;  // every worker has ended and nothing is left
            std::unique_ptr<Batch> batch = std::move(it->second);
            done.erase(it);
            lock.unlock();
            // messages counts everything already written, so a ranged batch's report numbers
            // continue from there.
            if (batch->bNumberLater) NumberReport(*batch, messages + 1);
            messages += batch->ends.size();
            sink(*batch);
            lock.lock();
            // The written batch goes back for reuse, and the freed slot may wake a waiting worker.
            spare.push_back(std::move(batch));
            ++nextWrite;
            changed.notify_all();
        }
    } catch (...) {
        // A sink failure is stored like a worker's so that the workers stop.
        std::lock_guard lock(m);
        if (!failure) failure = std::current_exception();
        bStop = true;
        changed.notify_all();
    }
    // The threads are joined before returning or rethrowing, because they use the locals captured
    // by reference.
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

// Splits an mbox file into shards ranges that join up, each starting at a message start, found as
// the first start at or after an even share of the size. Example: size 1000 in 4 shards aims at
// 250, 500 and 750; starts at 260, 600 and 900 give [0,260), [260,600), [600,900) and [900,1000).
std::vector<std::pair<std::uint64_t, std::uint64_t>> PlanShards(int fd, const std::string& name,
                                                                std::uint64_t size,
                                                                unsigned shards) {
    std::vector<std::uint64_t> starts{0};
    constexpr std::size_t kWindow = std::size_t{1} << 20;
    std::string window;
    for (unsigned k = 1; k < shards; ++k) {
        // The three bytes before the aim tell whether a "From " there follows an empty line.
        std::uint64_t aim = std::max<std::uint64_t>(size / shards * k, starts.back() + 1);
        // When no start follows the aim, this range and every later one begin at size and stay
        // empty.
        std::uint64_t found = size;
        // Windows step by 1 MiB but read 8 bytes more, so a "From " crossing a window's end is
        // found in full in the earlier window.
        for (std::uint64_t at = aim; at < size; at += kWindow) {
            const std::uint64_t from = at >= 3 ? at - 3 : 0;
            window.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(kWindow + 8, size - from)));
            window.resize(ReadFully(fd, window.data(), window.size(), name, true, from));
            const std::size_t hit = FindMessageStart(window, static_cast<std::size_t>(at - from));
            if (hit != std::string::npos) {
                found = from + hit;
                break;
            }
        }
        starts.push_back(std::min(found, size));
    }
    // The last range runs to the end of the file. A shard count of 0 gives no ranges, and 1 gives
    // the whole file.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (unsigned k = 0; k < shards; ++k) {
        ranges.emplace_back(starts[k], k + 1 < shards ? starts[k + 1] : size);
    }
    return ranges;
}

}  // namespace skarvel::archive
