// Reading an mbox message by message and writing it back: every byte outside
// what a repair changed comes back as it was, wherever the batches are cut
// and however many threads repair them.

#include "archive/Archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "archive/Mbox.h"
#include "archive/Mime.h"
#include "archive/Report.h"

namespace skarvel::archive {
namespace {

// An mbox in a temporary file, removed with the object.
class TempMbox {
public:
    // mkstemp fills in the X's of the name in place and returns a descriptor open for reading and
    // writing. All bytes are written at once, and the size is kept as the default end of a run.
    explicit TempMbox(std::string_view bytes) {
        char name[] = "/tmp/archive_test_XXXXXX";
        m_fd = ::mkstemp(name);
        m_path = name;
        EXPECT_EQ(::write(m_fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        m_size = bytes.size();
    }
    // The descriptor stays open for the whole life of the object because the sources read through
    // it. Unlinking removes the file when the object goes.
    ~TempMbox() {
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }
    int Fd() const { return m_fd; }
    std::uint64_t Size() const { return m_size; }

private:
    int m_fd;
    std::string m_path;
    std::uint64_t m_size;
};

struct RunResult {
    std::string output;
    std::string report;
    // seen is filled in batch order, so it can be compared directly against a case's message list.
    std::vector<std::string> seen;  // each message as the repair saw it, in order
};

// Runs the archive pipeline over [begin, end) of the file, read in turn or,
// with `ranged`, in ranges side by side.
RunResult RunArchive(const TempMbox& file, const MessageRepair& repair, std::size_t batchBytes,
                     unsigned threads, std::uint64_t begin = 0, std::uint64_t end = UINT64_MAX,
                     bool ranged = false) {
    // UINT64_MAX stands for "to the end of the file".
    if (end == UINT64_MAX) end = file.Size();
    MboxSource inTurn(file.Fd(), "test", begin, end, true, batchBytes);
    RangedMboxSource inRanges(file.Fd(), "test", begin, end, batchBytes);
    // Both sources are built, but only the chosen one is read.
    BatchSource& source = ranged ? static_cast<BatchSource&>(inRanges) : inTurn;
    RunResult r;
    // The first step repairs each batch. The second gathers output and reports, and the tests
    // compare whole strings against the file, so batches must reach it in file order.
    RunOrdered(
        source, [&](Batch& b) { RepairBatch(b, ArchiveFormat::Mbox, repair); },
        [&](Batch& b) {
            // b.ends holds the end offset of each record within b.data, so record k spans from the
            // previous end to ends[k].
            std::size_t at = 0;
            for (std::size_t k = 0; k < b.ends.size(); ++k) {
                for (const Piece& p : b.Output(k)) r.output += b.Bytes(p);
                const std::string_view record = std::string_view(b.data).substr(at, b.ends[k] - at);
                // SplitRecord's message part is what the repair saw. The case table shows that it
                // excludes the From line.
                r.seen.emplace_back(SplitRecord(record).message);
                at = b.ends[k];
            }
            r.report += b.report;
        },
        threads, 2 * threads);
    return r;
}

// Clearing the result leaves the message as read: the byte-for-byte test expects output equal to
// the input.
void Unchanged(std::string_view, MessageResult& r) { r = {}; }

// ROT13 is its own inverse, so a second run restores the original bytes. DescribeWholeChange
// records the step under the given name.
void Rot13(std::string_view m, MessageResult& r) {
    r.bytes.assign(m);
    for (char& c : r.bytes) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>('a' + (c - 'a' + 13) % 26);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>('A' + (c - 'A' + 13) % 26);
    }
    DescribeWholeChange("rot13", m, r);
}

std::string Big(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "A long line of body text, far past a 16-bit length.\n";
    return s;
}

struct MboxCase {
    const char* name;
    std::string mbox;
    std::vector<std::string> messages;  // as a repair sees them
};

// In each case the messages drop their From line and the empty line before the next From line. For
// example, "body\n\n" becomes "body\n". A From body line not after an empty line, or one quoted
// with ">", stays in the body.
std::vector<MboxCase> Cases() {
    const std::string big = Big(70000);
    return {
        {"empty file", "", {}},
        {"two LF messages",
         "From a@x Mon Jan  1 00:00:00 1996\nSubject: 1\n\nbody\n\n"
         "From b@x Mon Jan  1 00:00:01 1996\nSubject: 2\n\nbody 2\n",
         {"Subject: 1\n\nbody\n", "Subject: 2\n\nbody 2\n"}},
        {"unquoted body line From without an empty line before it",
         "From a\n\nline\nFrom me, with love\n\nFrom b\n\nx\n\n",
         {"\nline\nFrom me, with love\n", "\nx\n"}},
        {"quoted >From and >>From lines stay quoted",
         "From a\n\n>From x\n>>From y\n\nFrom b\n\n>From z\n",
         {"\n>From x\n>>From y\n", "\n>From z\n"}},
        {"truncated last message", "From a\n\nx\n\nFrom b\nSubj", {"\nx\n", "Subj"}},
        {"CR LF line ends",
         "From a\r\nSubject: 1\r\n\r\nb\r\n\r\nFrom b\r\n\r\nc\r\n\r\n",
         {"Subject: 1\r\n\r\nb\r\n", "\r\nc\r\n"}},
        {"NUL bytes",
         std::string("From a\n\0\0x\n\nFrom b\n\0\n", 21),
         {std::string("\0\0x\n", 4), std::string("\0\n", 2)}},
        {"a message larger than 65534 bytes",
         "From a\n\n" + big + "\nFrom b\n\nshort\n",
         {"\n" + big, "\nshort\n"}},
        {"an empty message and a From line without a line end", "From a\n\nFrom b", {"", ""}},
    };
}

TEST(Archive, MboxVariantsSplitAndComeBackByteForByte) {
    for (const MboxCase& c : Cases()) {
        TempMbox file(c.mbox);
        // Batches cut everywhere in the small cases; a few cuts in the big one.
        const bool bSmall = c.mbox.size() < 1000;
        // Small files use batches of 1 and 7 bytes, which cut them everywhere. A 4 MiB (4 << 20)
        // batch reads any case in one piece.
        for (const std::size_t batch :
             {bSmall ? std::size_t{1} : std::size_t{4096},
              bSmall ? std::size_t{7} : std::size_t{30000}, std::size_t{4} << 20}) {
            for (const unsigned threads : {1u, 3u}) {
                for (const bool ranged : {false, true}) {
                    const auto end = UINT64_MAX;
                    const RunResult kept =
                        RunArchive(file, Unchanged, batch, threads, 0, end, ranged);
                    EXPECT_EQ(kept.output, c.mbox) << c.name;
                    EXPECT_EQ(kept.seen, c.messages)
                        << c.name << ", batch " << batch << (ranged ? ", ranged" : "");
                    // A repair undone by a second run gives back the very bytes.
                    const RunResult once = RunArchive(file, Rot13, batch, threads, 0, end, ranged);
                    TempMbox repaired(once.output);
                    EXPECT_EQ(RunArchive(repaired, Rot13, batch, threads, 0, end, ranged).output,
                              c.mbox)
                        << c.name;
                }
            }
        }
    }
}

TEST(Archive, NotAnMboxIsRefused) {
    TempMbox file("Subject: no From line\n\nbody\n");
    // A file whose first line is no From line throws FormatFailure, whether it is read in turn or
    // in ranges.
    EXPECT_THROW(RunArchive(file, Unchanged, 1 << 20, 1), FormatFailure);
    EXPECT_THROW(RunArchive(file, Unchanged, 1 << 20, 1, 0, UINT64_MAX, true), FormatFailure);
}

// A repair that turns "Xrom " into "From ", and one that drops the last line end.
void MakesFromLines(std::string_view m, MessageResult& r) {
    r.bytes.assign(m);
    // Searching again from at + 1 finds every "Xrom ", overlapping ones included.
    for (std::size_t at = r.bytes.find("Xrom "); at != std::string::npos;
         at = r.bytes.find("Xrom ", at + 1)) {
        r.bytes[at] = 'F';
    }
    DescribeWholeChange("x", m, r);
}

void DropsLastLineEnd(std::string_view m, MessageResult& r) {
    r.bytes.assign(m.substr(0, m.empty() ? 0 : m.size() - 1));
    DescribeWholeChange("x", m, r);
}

TEST(Archive, RepairsNeverChangeWhereMessagesStart) {
    {
        // Every "Xrom" line here follows an empty line, so the repair turns each into a line that
        // would open a message. The expected output quotes them as ">From", and the report carries
        // a note.
        TempMbox file("From a\n\nXrom here\nbody\n\nXrom there\n\nFrom b\n\nXrom z\n");
        const RunResult r = RunArchive(file, MakesFromLines, 1 << 20, 1);
        // Only the line after an empty line would open a message.
        EXPECT_EQ(r.output, "From a\n\n>From here\nbody\n\n>From there\n\nFrom b\n\n>From z\n");
        EXPECT_NE(r.report.find("\"note\""), std::string::npos);
    }
    {
        const std::string mbox = "From a\n\nbody\n\nFrom b\n\nbody\n";
        TempMbox file(mbox);
        // Dropping a message's last line end would merge it into the separator. The expected
        // output is the file unchanged, and the report records the message as unchanged.
        const RunResult r = RunArchive(file, DropsLastLineEnd, 1 << 20, 1);
        EXPECT_EQ(r.output, mbox);
        EXPECT_NE(r.report.find("\"changed\":false"), std::string::npos);
    }
}

TEST(Archive, ShardsStartAtMessagesAndJoinToTheWhole) {
    std::string mbox;
    // Here 300 messages have bodies of 0 to 499 'q' bytes (k * 7 % 500), so they straddle many
    // 1000-byte batches.
    for (int k = 0; k < 300; ++k) {
        mbox += "From s" + std::to_string(k) + "\nMessage-ID: <" + std::to_string(k) +
                "@x>\n\nFrom me\n" + std::string(k * 7 % 500, 'q') + "\n\n";
    }
    TempMbox file(mbox);
    const RunResult whole = RunArchive(file, Rot13, 1000, 2);
    // Reading in ranges must report exactly as reading in turn does.
    EXPECT_EQ(RunArchive(file, Rot13, 1000, 2, 0, UINT64_MAX, true).report, whole.report);
    for (const unsigned n : {1u, 2u, 7u, 1000u}) {
        const auto ranges = PlanShards(file.Fd(), "test", file.Size(), n);
        // The test expects exactly n ranges, starting at 0 and joining end to end up to the file
        // size. With n = 1000 and only 300 messages, most ranges must be empty.
        ASSERT_EQ(ranges.size(), n);
        std::string joined;
        std::string report;
        std::uint64_t number = 0;
        std::uint64_t expectBegin = 0;
        for (const auto& [begin, end] : ranges) {
            EXPECT_EQ(begin, expectBegin);
            // A shard starts either at a message, or it is empty, or it starts at the end of the
            // file.
            EXPECT_TRUE(begin == end || OpensMessage(mbox, begin) || begin == file.Size());
            expectBegin = end;
            // Each shard is run on its own, in ranges when n is odd (1 and 7) and in turn
            // otherwise.
            const RunResult part = RunArchive(file, Rot13, 1000, 1, begin, end, n % 2 == 1);
            joined += part.output;
            std::string_view lines = part.report;
            while (!lines.empty()) {
                const auto eol = lines.find('\n');
                // Each shard numbers its messages from 1. Renumbering each line with a running
                // count makes the joined report equal the whole-file report.
                ASSERT_TRUE(RenumberReportLine(lines.substr(0, eol + 1), ++number, report));
                lines.remove_prefix(eol + 1);
            }
        }
        EXPECT_EQ(expectBegin, file.Size());
        EXPECT_EQ(joined, whole.output) << n << " shards";
        EXPECT_EQ(report, whole.report) << n << " shards";
    }
}

TEST(Archive, ReportLine) {
    const std::string message =
        "From: a\r\nMessage-ID:\r\n  <caf\xC3\xA9\"1\"@x>\r\nSubject: s\r\n\r\nMessage-ID: "
        "<body>\r\n";
    MessageResult r;
    r.bytes = message;
    r.bytes[3] = 'x';
    DescribeWholeChange("rot13", message, r);
    std::string line;
    AppendReportLine(line, {12, 3456, {}}, message, r);
    // The only changed byte is at index 3, so bytes_changed is 1 and the step spans [3,4).
    EXPECT_EQ(line,
              "{\"message\":12,\"offset\":3456,\"message_id\":\"<caf\\u00C3\\u00A9\\\"1\\\"@x>\","
              "\"changed\":true,\"bytes_changed\":1,\"steps\":[{\"name\":\"rot13\",\"begin\":3,"
              "\"end\":4}]}\n");
    line.clear();
    // A file name replaces the offset in the line. A message with no Message-ID header gets null,
    // even when the body contains one.
    AppendReportLine(line, {1, 0, "cur/1:2,S"}, "Subject: none\n\nMessage-ID: <body>\n",
                     MessageResult{});
    EXPECT_EQ(line,
              "{\"message\":1,\"file\":\"cur/1:2,S\",\"message_id\":null,\"changed\":false,"
              "\"bytes_changed\":0,\"steps\":[]}\n");
}

// The parts a message declares encoded: its own body, multipart parts at any
// depth, and the body of a message a bounce quotes as plain text.
TEST(Archive, DeclaredTransferEncodings) {
    // The transfer-encoding value matches regardless of case, and the range covers the body after
    // the empty line.
    const std::string single =
        "Subject: s\r\nContent-Transfer-Encoding: Quoted-Printable\r\n\r\nCaf=E9\r\n";
    auto r = DeclaredEncodedRanges(single);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(single.substr(r[0].begin, r[0].end - r[0].begin), "Caf=E9\r\n");

    // The range list expects two entries. The plain text part is skipped. The base64 part sits in
    // a nested multipart with an unquoted boundary under a tab-folded boundary parameter. The
    // quoted bounce body is found inside a text/plain part, and the preamble and epilogue are left
    // out.
    const std::string multipart =
        "Content-Type: multipart/mixed;\n\tboundary=\"b1\"\n\npreamble\n"
        "--b1\nContent-Type: text/plain\n\nplain =41\n"
        "--b1\nContent-Type: multipart/alternative; boundary=b2\n\n"
        "--b2\nContent-Transfer-Encoding: base64\n\nQUJD\n"
        "--b2--\n"
        "--b1\nContent-Type: text/plain\n\n"
        "----- Original message -----\nContent-Transfer-Encoding: quoted-printable\n\n=E3=81=AB\n"
        "--b1--\nepilogue\n";
    r = DeclaredEncodedRanges(multipart);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(multipart.substr(r[0].begin, r[0].end - r[0].begin), "QUJD\n");
    EXPECT_EQ(r[0].encoding, TransferEncoding::Base64);
    EXPECT_EQ(multipart.substr(r[1].begin, r[1].end - r[1].begin), "=E3=81=AB\n");
    EXPECT_EQ(r[1].encoding, TransferEncoding::QuotedPrintable);

    // Without a Content-Transfer-Encoding header, "=41" in the body is not treated as encoded.
    EXPECT_TRUE(DeclaredEncodedRanges("Subject: plain\n\nbody =41\n").empty());
}

}  // namespace
}  // namespace skarvel::archive
