// Recordings as pcap files of the serial link type: the bytes the writer puts in the file, what
// the reader takes back and what it refuses, and the status texts of line changes.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/pcap_file.hpp"
#include "protocol/traffic_record.hpp"

namespace corvel {
namespace {

namespace fs = std::filesystem;
using BYTES = std::vector<std::uint8_t>;

class temp_file {
public:
    temp_file() : path_(fs::temp_directory_path() / ("pcap_file_test_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(counter_++) + ".pcap"))
    {
    }
    ~temp_file() { fs::remove(path_); }
    const fs::path& path() const { return path_; }

private:
    static inline int counter_ = 0;
    fs::path path_;
};

BYTES bytes_of(std::string_view text) { return BYTES(text.begin(), text.end()); }

RECORDING read_bytes(const BYTES& file)
{
    std::istringstream in(std::string(file.begin(), file.end()));
    pcap_reader reader(in);
    RECORDING recording;
    TRAFFIC_RECORD record;
    while (reader.next(record))
        recording.records.push_back(record);
    recording.problem = reader.problem();
    return recording;
}

// The layout the pcap format and the serial link type 250 fix, byte by byte.
TEST(pcap_file, writes_the_documented_layout)
{
    const BYTES header = pcap_file_header();
    const BYTES expected_header = {0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x00, 0x04, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0x00, 0x00, 0x04, 0x00,   // 262144
                                   0xFA, 0x00, 0x00, 0x00};  // 250
    EXPECT_EQ(header, expected_header);

    BYTES record;
    const std::uint8_t data[] = {0x41, 0x42};
    // 2023-11-14 22:13:20.123456 UTC
    append_pcap_record(record, 1'700'000'000'123'456, static_cast<std::uint8_t>(traffic_event::received), data, 2);
    const BYTES expected_record = {
        0x00, 0xF1, 0x53, 0x65,  // seconds, little-endian (0x6553F100)
        0x40, 0xE2, 0x01, 0x00,  // microseconds (123456 = 0x1E240)
        14, 0, 0, 0, 14, 0, 0, 0,
        0x65, 0x53, 0xF1, 0x00,  // the serial header: the same time, big-endian
        0x00, 0x01, 0xE2, 0x40,
        0x02,                    // DATA_RX_START
        0x00, 0x00, 0x00,        // control lines, footer
        0x41, 0x42};
    EXPECT_EQ(record, expected_record);
}

TEST(pcap_file, what_the_writer_writes_the_reader_gives_back)
{
    temp_file file;
    const BYTES frame = {0x68, 0x3A, 0x52, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF5, 0x45, 0x2E};
    BYTES flood(MAX_RECORD_DATA + 100);
    for (std::size_t i = 0; i < flood.size(); ++i)
        flood[i] = static_cast<std::uint8_t>(i);
    {
        pcap_writer writer;
        BILINGUAL_TEXT error;
        ASSERT_TRUE(writer.open(file.path(), error)) << error.english;
        EXPECT_TRUE(writer.write(1'000'000, traffic_event::status, line_status({115200, 8, 0, 0})));
        EXPECT_TRUE(writer.write(1'000'250, traffic_event::sent, frame.data(), frame.size()));
        EXPECT_TRUE(writer.write(1'004'000, traffic_event::received, frame.data(), frame.size()));
        EXPECT_TRUE(writer.write(2'000'000, traffic_event::received, flood.data(), flood.size()));
        EXPECT_TRUE(writer.write(3'000'000, traffic_event::sent, nullptr, 0));
        // Written through at once: a reader sees every record before the writer closes.
        const RECORDING early = read_recording(file.path());
        EXPECT_EQ(early.records.size(), 6u) << early.problem;
        EXPECT_TRUE(writer.close());
    }
    const RECORDING recording = read_recording(file.path());
    EXPECT_EQ(recording.problem, "");
    ASSERT_EQ(recording.records.size(), 6u);
    const std::vector<TRAFFIC_RECORD>& r = recording.records;
    EXPECT_EQ(r[0], (TRAFFIC_RECORD{1'000'000, 0x00, bytes_of("line 115200 8N1")}));
    EXPECT_EQ(r[1], (TRAFFIC_RECORD{1'000'250, 0x01, frame}));
    EXPECT_EQ(r[2], (TRAFFIC_RECORD{1'004'000, 0x02, frame}));
    // Longer than a record holds: two records with the same time, the bytes in order.
    EXPECT_EQ(r[3].time_us, 2'000'000);
    EXPECT_EQ(r[4].time_us, 2'000'000);
    BYTES joined = r[3].data;
    joined.insert(joined.end(), r[4].data.begin(), r[4].data.end());
    EXPECT_EQ(r[3].data.size(), MAX_RECORD_DATA);
    EXPECT_EQ(joined, flood);
    EXPECT_EQ(r[5], (TRAFFIC_RECORD{3'000'000, 0x01, {}}));
    EXPECT_TRUE(r[1].is(traffic_event::sent));
}

// A big-endian file with nanosecond time stamps, as other programs may write one.
TEST(pcap_file, reads_big_endian_files_with_nanoseconds)
{
    const BYTES file = {0xA1, 0xB2, 0x3C, 0x4D, 0x00, 0x02, 0x00, 0x04, 0, 0, 0, 0, 0, 0, 0, 0,
                        0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFA,
                        0x00, 0x00, 0x00, 0x05,  // 5 s
                        0x00, 0x00, 0x07, 0xD0,  // 2000 ns
                        0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00, 0x0D,
                        0, 0, 0, 5, 0, 0, 0, 2, 0x01, 0x00, 0x00, 0x00, 0x7E};
    const RECORDING recording = read_bytes(file);
    EXPECT_EQ(recording.problem, "");
    ASSERT_EQ(recording.records.size(), 1u);
    EXPECT_EQ(recording.records[0], (TRAFFIC_RECORD{5'000'002, 0x01, {0x7E}}));
}

struct REFUSAL {
    const char* what;
    BYTES file;
    std::size_t records;  // read before the problem
    std::string problem;  // a part of it
};

TEST(pcap_file, the_reader_says_what_it_cannot_read)
{
    const BYTES header = pcap_file_header();
    BYTES one = header;
    append_pcap_record(one, 7, 0x01, bytes_of("xy").data(), 2);
    auto with = [](BYTES a, const BYTES& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    BYTES other_link = header;
    other_link[20] = 1;  // Ethernet
    BYTES version3 = header;
    version3[4] = 3;
    BYTES cut = one;
    cut.pop_back();
    const BYTES short_record = {7, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    const BYTES huge_record = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x10};
    const std::vector<REFUSAL> cases = {
        {"empty", {}, 0, "too short for a pcap file"},
        {"text", bytes_of("line 115200 8N1 and more text here"), 0, "not a pcap file"},
        {"pcapng", {0x0A, 0x0D, 0x0D, 0x0A, 0x1C, 0, 0, 0, 0x4D, 0x3C, 0x2B, 0x1A, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                    0xFF, 0xFF, 0xFF, 0xFF},
         0, "pcapng"},
        {"other link type", other_link, 0, "link type 1"},
        {"version 3", version3, 0, "version 3"},
        {"cut inside a record", with(one, {5, 0, 0}), 1, "the file ends inside record 2"},
        {"cut in the bytes", cut, 0, "the file ends inside record 1"},
        {"shorter than the serial header", with(one, short_record), 1, "record 2 is shorter"},
        {"beyond the limit", with(one, huge_record), 1, "record 2 claims"},
    };
    for (const REFUSAL& c : cases) {
        const RECORDING r = read_bytes(c.file);
        EXPECT_EQ(r.records.size(), c.records) << c.what;
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.what << ": " << r.problem;
    }
    EXPECT_EQ(read_bytes(one).problem, "");
    EXPECT_NE(read_recording("/nonexistent/rec.pcap").problem.find("no such file"), std::string::npos);
    EXPECT_NE(read_recording("/").problem.find("not a regular file"), std::string::npos);
}

TEST(pcap_file, a_file_that_cannot_be_written_is_said)
{
    pcap_writer writer;
    BILINGUAL_TEXT reason;
    EXPECT_FALSE(writer.open("/nonexistent-folder/rec.pcap", reason));
    EXPECT_EQ(reason.english, "cannot be written: no such file or folder");
    EXPECT_FALSE(reason.chinese.empty());
    // A folder or a device is never written into; a pipe is (a reader may wait at its end).
    EXPECT_FALSE(writer.open("/", reason));
    EXPECT_EQ(reason.english, "is a directory, not a regular file or a pipe");
#ifndef _WIN32
    EXPECT_FALSE(writer.open("/dev/zero", reason));
    EXPECT_EQ(reason.english, "is a character device, not a regular file or a pipe");
#endif
    if (fs::exists("/dev/full")) {
        // /dev/full takes the opening but no byte: said as a full disk. (The header is written
        // whole, so the failure shows at once.)
        pcap_writer full;
        BILINGUAL_TEXT why;
        temp_file file;
        fs::create_symlink("/dev/full", file.path());
        EXPECT_FALSE(full.open(file.path(), why));  // a device behind a link is a device
        EXPECT_EQ(why.english, "is a character device, not a regular file or a pipe");
    }
}

#ifndef _WIN32
// A file system that takes no more (here a limit on the size of files, which POSIX offers): the record is refused,
// the reason said, and nothing more is written.
TEST(pcap_file, a_write_the_file_system_refuses_stops_the_recording)
{
    temp_file file;
    pcap_writer writer;
    BILINGUAL_TEXT reason;
    ASSERT_TRUE(writer.open(file.path(), reason)) << reason.english;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const BYTES data(3000, 0x55);
    const bool first = writer.write(1, traffic_event::received, data.data(), data.size());
    const bool second = writer.write(2, traffic_event::received, data.data(), data.size());
    const bool third = writer.write(3, traffic_event::received, data.data(), 1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    EXPECT_EQ(writer.error().english, "cannot be written: File too large");
    EXPECT_LE(fs::file_size(file.path()), 4096u);
    EXPECT_EQ(read_recording(file.path()).records.size(), 1u);
}
#endif

TEST(traffic_record, status_texts_name_the_line_and_the_port)
{
    struct LINE_CASE {
        LINE_SETTINGS line;
        const char* text;
    };
    const std::vector<LINE_CASE> lines = {
        {{115200, 8, 0, 0}, "line 115200 8N1"},
        {{9600, 7, 2, 2}, "line 9600 7E2"},
        {{1200, 8, 1, 1}, "line 1200 8O1.5"},
        {{1024000, 8, 0, 2}, "line 1024000 8N2"},
    };
    for (const LINE_CASE& c : lines) {
        EXPECT_EQ(line_status(c.line), c.text);
        const TRAFFIC_STATUS s = parse_status(c.text);
        EXPECT_EQ(s.what, TRAFFIC_STATUS::kind::line) << c.text;
        EXPECT_EQ(s.line, c.line) << c.text;
    }
    // Only the written form is a line: another spelling would be written back differently.
    for (const char* other : {"line 09600 8N1", "line +9600 8N1", "line 9600 8N1.50", "line 9600 8n1"})
        EXPECT_NE(parse_status(other).what, TRAFFIC_STATUS::kind::line) << other;
    using kind = TRAFFIC_STATUS::kind;
    EXPECT_EQ(parse_status(open_status("/dev/pts/7")).what, kind::open);
    EXPECT_EQ(parse_status(open_status("/dev/pts/7")).text, "/dev/pts/7");
    EXPECT_EQ(parse_status(CLOSE_STATUS).what, kind::close);
    EXPECT_EQ(reopen_status(0), "reopen");
    EXPECT_EQ(parse_status(reopen_status(0)).what, kind::reopen);
    EXPECT_EQ(parse_status(reopen_status(2)).what, kind::reopen_failed);
    EXPECT_EQ(parse_status(reopen_status(2)).code, 2);
    EXPECT_EQ(parse_status(lost_status("unplugged")).what, kind::lost);
    EXPECT_EQ(parse_status(lost_status("unplugged")).text, "unplugged");
    for (const char* bad : {"line", "line 115200", "line 115200 9N1", "line 115200 8X1", "line 115200 8N3",
                            "line x 8N1", "line 0 8N1", "line 115200 8N1 more", "open ", "reopen failed 0",
                            "reopen failed x", "closed", ""})
        EXPECT_EQ(parse_status(bad).what, kind::unknown) << bad;
}

}  // namespace
}  // namespace corvel
