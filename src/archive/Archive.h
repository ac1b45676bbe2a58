#pragma once
// Reading an archive in batches of whole messages, repairing the batches on
// several threads and handing them back in archive order. Memory stays
// bounded by the batches in flight, never by the archive's size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/MessageRepair.h"

namespace skarvel::archive {

// A failure to read or write a file: its name and errno.
struct FileFailure {
    std::string name;
    int err = 0;
};

// An input that is not what it claims to be. The caller words the message.
enum class FormatProblem { NotMbox, NotMaildir, ShardOutside };
struct FormatFailure {
    FormatProblem problem;
    std::string name;
};

// One stretch of the output: bytes of the input batch or of the repairs.
struct Piece {
    bool bRepaired = false;
    std::size_t begin = 0;
    std::size_t size = 0;
};

struct BatchStats {
    std::uint64_t messages = 0;
    std::uint64_t changed = 0;
    std::uint64_t bytesChanged = 0;
    std::uint64_t inputBytes = 0;
};

struct Batch {
    std::uint64_t firstNumber = 1;   // the number of its first message
    bool bNumberLater = false;       // not known when read: the runner numbers the report
    std::uint64_t offset = 0;        // where data[0] lies in the mbox
    std::string data;                // whole messages, one after another
    std::vector<std::size_t> ends;   // message k is [ends[k-1], ends[k]) of data
    std::vector<std::string> files;  // Maildir: each message's file, "cur/..."
    // Filled by the repair: the output, message by message.
    std::vector<Piece> pieces;
    std::vector<std::size_t> pieceEnds;  // message k is pieces [pieceEnds[k-1], pieceEnds[k])
    std::string repaired;
    std::string report;
    BatchStats stats;

    std::span<const Piece> Output(std::size_t k) const {
        const std::size_t begin = k == 0 ? 0 : pieceEnds[k - 1];
        return std::span<const Piece>(pieces).subspan(begin, pieceEnds[k] - begin);
    }
    std::string_view Bytes(const Piece& p) const {
        return std::string_view(p.bRepaired ? repaired : data).substr(p.begin, p.size);
    }
};

// Yields the archive's messages batch by batch, in order; false at the end.
class BatchSource {
public:
    virtual ~BatchSource() = default;
    // Called in turn, one at a time: claims the next batch.
    virtual bool Next(Batch& batch) = 0;
    // Called for a claimed batch on the worker's thread, batches side by side:
    // whatever of the reading can run in parallel.
    virtual void Load(Batch&) {}
};

// The messages of an mbox between two message starts [begin, end) of a file
// descriptor; end = UINT64_MAX reads to the end (a pipe reads from where it
// stands). A source that starts at offset 0 checks that it is an mbox.
class MboxSource : public BatchSource {
public:
    MboxSource(int fd, std::string name, std::uint64_t begin, std::uint64_t end, bool bSeekable,
               std::size_t batchBytes);
    bool Next(Batch& batch) override;

private:
    std::size_t ReadMore(std::string& data, std::size_t want);

    int m_fd;
    std::string m_name;
    std::uint64_t m_pos;  // next byte to read
    std::uint64_t m_end;
    bool m_bSeekable;
    std::size_t m_batchBytes;
    std::string m_carry;  // read past the last cut: the start of the next message
    std::uint64_t m_carryOffset;
    std::uint64_t m_nextNumber = 1;
    bool m_bEof = false;
    bool m_bChecked;
};

// The same for a file that can be read at any offset: batches are claimed as
// fixed byte ranges and each worker reads and splits its own, from the first
// message that starts inside it to the first that starts after it, so reading
// runs on every thread. Message numbers come in order from the runner.
class RangedMboxSource : public BatchSource {
public:
    RangedMboxSource(int fd, std::string name, std::uint64_t begin, std::uint64_t end,
                     std::size_t batchBytes);
    bool Next(Batch& batch) override;
    void Load(Batch& batch) override;

private:
    int m_fd;
    std::string m_name;
    std::uint64_t m_begin;
    std::uint64_t m_next;
    std::uint64_t m_end;
    std::size_t m_batchBytes;
};

// A Maildir's messages: the files of cur/ then new/, each in byte order of
// their names (tmp/ holds mail still being delivered and is left out).
class MaildirSource : public BatchSource {
public:
    MaildirSource(std::string dir, std::size_t batchBytes);
    bool Next(Batch& batch) override;
    std::uint64_t TotalBytes() const { return m_total; }
    std::size_t Messages() const { return m_files.size(); }
    const std::vector<std::string>& Files() const { return m_files; }
    // Keeps only shard k (1 to n) of the messages: a slice of them in order.
    void KeepShard(unsigned k, unsigned n);
    // Message k of the Maildir is in [first, second) of shard ...
    static std::pair<std::size_t, std::size_t> ShardOf(std::size_t messages, unsigned k,
                                                       unsigned n);

private:
    std::string m_dir;
    std::vector<std::string> m_files;
    std::vector<std::uint64_t> m_sizes;
    std::size_t m_next = 0;
    std::size_t m_batchBytes;
    std::uint64_t m_total = 0;
};

bool IsMaildir(const std::string& path);

enum class ArchiveFormat { Mbox, Maildir };

// Repairs every message of the batch and fills its output, report and stats.
void RepairBatch(Batch& batch, ArchiveFormat format, const MessageRepair& repair);

// Runs source -> work -> sink with `threads` workers; sink sees the batches
// in source order on the calling thread. At most `inFlight` batches exist at
// once. An exception thrown by any of them stops the run and is rethrown.
void RunOrdered(BatchSource& source, const std::function<void(Batch&)>& work,
                const std::function<void(Batch&)>& sink, unsigned threads, unsigned inFlight);

// N byte ranges of an mbox file of `size` bytes, each starting where a
// message starts, together covering the file; some may be empty.
std::vector<std::pair<std::uint64_t, std::uint64_t>> PlanShards(int fd, const std::string& name,
                                                                std::uint64_t size,
                                                                unsigned shards);

}  // namespace skarvel::archive
