// corvel upgrade against the virtual module, both real programs over a real pseudo-terminal:
// the module's copy of the firmware, the line after the upgrade, each fault the module can
// put in the exchange, and the files that never reach the module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "programs.hpp"

namespace corvel::test {
namespace {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// True when `text` has a line that reads exactly `line`.
bool has_line(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line)
            return true;
    return false;
}

// size bytes of a varied pattern carrying the image marker at offset 3.
bytes image_bytes(std::size_t size)
{
    bytes v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<std::uint8_t>(i * 31 + i / 256 + 7);
    const std::string marker = "CVFW";
    std::copy(marker.begin(), marker.end(), v.begin() + 3);
    return v;
}

std::string write_file(const temp_home& home, const std::string& name, const bytes& content)
{
    const fs::path p = home.path() / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return p.string();
}

bytes read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the module must hold after an upgrade: every block of the image, the last one
// filled up with 0xFF to 128 bytes (a whole block of 0xFF when the size is a multiple of 128).
bytes with_fill(bytes content)
{
    content.resize((content.size() / 128 + 1) * 128, 0xFF);
    return content;
}

TEST(upgrade_e2e, the_modules_copy_equals_the_image_and_its_fill)
{
    // Eight blocks; two blocks of which the second is all 0xFF; a single block.
    for (const std::size_t size : {1000u, 128u, 100u}) {
        SCOPED_TRACE(size);
        temp_home home;
        const fs::path received = home.path() / "received.bin";
        vmodule module(home, {"--image-out", received.string()});
        ASSERT_FALSE(module.device().empty());
        const bytes content = image_bytes(size);
        const std::string file = write_file(home, "firmware.bin", content);

        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "upgrade", file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has_line(r.err, "Upgrade success")) << r.err;
        EXPECT_EQ(read_file(received), with_fill(content));
    }
}

TEST(upgrade_e2e, a_module_found_by_auto_at_9600_is_at_9600_again_afterwards)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    const std::string file = write_file(home, "firmware.bin", image_bytes(700));

    const RUN r = run_corvel(home, {"--port", module.device(), "upgrade", file});  // AUTO is the default
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Communication success,current baudrate:9600")) << r.err;
    EXPECT_TRUE(has_line(r.err, "Upgrade success")) << r.err;
    EXPECT_TRUE(has(module.log(), "now listening at 115200 8N1")) << module.log();
    EXPECT_TRUE(has(module.log(), "now listening at 9600 8N1")) << module.log();

    const RUN read = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_TRUE(has(read.err, "Read parameter:success")) << read.err;
}

// One fault of the module per case, on an image of four blocks (0x1B for blocks 0 to 2,
// 0x1C for block 3). A step that goes unanswered costs five of its intervals.
struct FAULT {
    const char* name;
    std::vector<std::string> options;
    int status;
    const char* text;
};

void PrintTo(const FAULT& f, std::ostream* os) { *os << f.name; }

class upgrade_fault : public ::testing::TestWithParam<FAULT> {};

TEST_P(upgrade_fault, ends_with_its_text_and_exit_status)
{
    const FAULT& f = GetParam();
    temp_home home;
    std::vector<std::string> options = f.options;
    const fs::path received = home.path() / "received.bin";
    options.insert(options.end(), {"--image-out", received.string()});
    vmodule module(home, options);
    const bytes content = image_bytes(400);
    const std::string file = write_file(home, "firmware.bin", content);

    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "upgrade", file});
    EXPECT_EQ(r.status, f.status) << r.err;
    EXPECT_TRUE(has_line(r.err, f.text)) << r.err;
    if (f.status == 0) {
        EXPECT_EQ(read_file(received), with_fill(content));
    }
}

INSTANTIATE_TEST_SUITE_P(
    upgrade_e2e, upgrade_fault,
    ::testing::Values(FAULT{"ack_lost_once", {"--upg-drop-ack", "1"}, 0, "Upgrade success"},
                      FAULT{"ack_lost_always", {"--upg-drop-ack", "1:always"}, 1, "Upgrade failed(0x1b)"},
                      FAULT{"wrong_ack_number", {"--upg-wrong-ack", "1"}, 1, "Upgrade failed(bad number)"},
                      FAULT{"bad_checksum", {"--upg-bad-checksum"}, 1, "Upgrade failed(bad checksum)"},
                      FAULT{"enter_ignored", {"--upg-ignore-enter"}, 1, "Upgrade failed(0x19)"},
                      FAULT{"confirm_reply_lost", {"--upg-drop-confirm"}, 1, "Upgrade failed(0x1e)"},
                      // The module stays at 9600: the begin frame at 115200 is never heard.
                      FAULT{"wrong_rate_after_switch", {"--upg-wrong-rate"}, 1, "Upgrade failed(0x1a)"}),
    [](const ::testing::TestParamInfo<FAULT>& info) { return std::string(info.param.name); });

TEST(upgrade_e2e, a_file_that_is_no_image_never_reaches_the_module)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    bytes marker_first = image_bytes(600);
    std::fill(marker_first.begin() + 3, marker_first.begin() + 7, 0);
    const std::string marker = "CVFW";
    std::copy(marker.begin(), marker.end(), marker_first.begin());
    struct {
        std::string file;
        const char* text;
    } cases[] = {
        {write_file(home, "marker_first.bin", marker_first), "bin file is bad!!!"},
        {(home.path() / "missing.bin").string(), "Fail to open file"},
    };
    for (const auto& c : cases) {
        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "upgrade", c.file});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.text)) << r.err;
    }
    EXPECT_FALSE(has(module.log(), "rx #")) << module.log();
}

}  // namespace
}  // namespace corvel::test
