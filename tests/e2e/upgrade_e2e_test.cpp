// corvel upgrade against the virtual module, both real programs over a real pseudo-terminal:
// the module's copy of the firmware, the line after the upgrade, each fault the module can
// put in the exchange, and the files that never reach the module.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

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
// 0x1C for block 3). A step that goes unanswered costs five of its intervals. A failure
// after the module entered upgrade mode says so, with the command that resumes it.
struct FAULT {
    const char* name;
    std::vector<std::string> options;
    int status;
    const char* text;
    const char* hint;
};

void PrintTo(const FAULT& f, std::ostream* os) { *os << f.name; }

class upgrade_fault : public ::testing::TestWithParam<FAULT> {};

const char* const WAITING = "corvel: the module is waiting in upgrade mode at 115200 bit/s and answers nothing "
                            "else until an upgrade completes; this resumes it: corvel --port ";

TEST_P(upgrade_fault, ends_with_its_text_exit_status_and_advice)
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
    EXPECT_TRUE(has(r.err, f.hint)) << r.err;
    if (f.status == 0) {
        EXPECT_EQ(read_file(received), with_fill(content));
    } else {
        EXPECT_TRUE(has(r.err, " --baud 115200 upgrade " + file)) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    upgrade_e2e, upgrade_fault,
    ::testing::Values(FAULT{"ack_lost_once", {"--upg-drop-ack", "1"}, 0, "Upgrade success", ""},
                      FAULT{"ack_lost_always", {"--upg-drop-ack", "1:always"}, 1, "Upgrade failed(0x1b)", WAITING},
                      FAULT{"wrong_ack_number", {"--upg-wrong-ack", "1"}, 1, "Upgrade failed(bad number)", WAITING},
                      FAULT{"bad_checksum", {"--upg-bad-checksum"}, 1, "Upgrade failed(bad checksum)", WAITING},
                      FAULT{"enter_ignored", {"--upg-ignore-enter"}, 1, "Upgrade failed(0x19)",
                            "corvel: the module did not answer the request to enter upgrade mode at 9600 bit/s. "
                            "If an earlier upgrade was interrupted, it is waiting in upgrade mode at 115200 bit/s"},
                      FAULT{"confirm_reply_lost", {"--upg-drop-confirm"}, 1, "Upgrade failed(0x1e)",
                            "corvel: the module did not acknowledge the confirm: it may have applied the new "
                            "firmware and left upgrade mode. This shows whether it answers at its own rate: "
                            "corvel --port "},
                      // The module stays at 9600: the begin frame at 115200 is never heard.
                      FAULT{"wrong_rate_after_switch", {"--upg-wrong-rate"}, 1, "Upgrade failed(0x1a)", WAITING}),
    [](const ::testing::TestParamInfo<FAULT>& info) { return std::string(info.param.name); });

TEST(upgrade_e2e, an_interrupted_upgrade_says_how_to_resume_and_the_command_resumes_it)
{
    temp_home home;
    const fs::path received = home.path() / "received.bin";
    vmodule module(home, {"--verbose", "--image-out", received.string()});
    const bytes content = image_bytes(20000);
    const std::string file = write_file(home, "fw image.bin", content);  // a blank to quote

    corvel_process upgrade(home, {"--port", module.device(), "--baud", "9600", "upgrade", file});
    // Request 4 is block 1: corvel has seen the module enter upgrade mode.
    ASSERT_TRUE(module.wait_for_log("rx #4 137: ")) << module.log();
    upgrade.terminate();
    const RUN stopped = upgrade.wait();
    EXPECT_EQ(stopped.status, 128 + SIGTERM) << stopped.err;
    const std::string resume = "corvel --port " + module.device() + " --baud 115200 upgrade '" + file + "'";
    EXPECT_TRUE(has(stopped.err, "corvel: stopped by SIGTERM")) << stopped.err;
    EXPECT_TRUE(has(stopped.err, std::string(WAITING) + module.device() + " --baud 115200 upgrade '" + file + "'"))
        << stopped.err;

    // Probing finds nothing now, and says why that may be.
    const RUN probe = run_corvel(home, {"--port", module.device(), "probe"});
    EXPECT_EQ(probe.status, 1) << probe.err;
    EXPECT_TRUE(has(probe.err, "A module whose firmware upgrade was interrupted waits in upgrade mode at 115200 "
                               "bit/s and answers nothing else; this resumes the upgrade: corvel --port " +
                               module.device() + " --baud 115200 upgrade FILE"))
        << probe.err;

    // The command as printed resumes it.
    const RUN resumed = run_corvel(home, {"--port", module.device(), "--baud", "115200", "upgrade", file});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(has_line(resumed.err, "Upgrade success")) << resumed.err;
    EXPECT_EQ(read_file(received), with_fill(content));
}

TEST(upgrade_e2e, stopped_before_the_answer_to_enter_the_module_may_be_in_upgrade_mode)
{
    temp_home home;
    vmodule module(home, {"--verbose", "--reply-delay-ms", "3000"});
    const std::string file = write_file(home, "firmware.bin", image_bytes(400));
    corvel_process upgrade(home, {"--port", module.device(), "--baud", "9600", "upgrade", file});
    ASSERT_TRUE(module.wait_for_log("rx #1 23: 68 3a 57 19")) << module.log();
    upgrade.send_signal(SIGINT);
    const RUN stopped = upgrade.wait();
    EXPECT_EQ(stopped.status, 128 + SIGINT) << stopped.err;
    EXPECT_TRUE(has(stopped.err, "corvel: stopped after asking the module to enter upgrade mode, before its "
                                 "answer: it may be waiting in upgrade mode at 115200 bit/s, where this resumes it: "
                                 "corvel --port " + module.device() + " --baud 115200 upgrade " + file))
        << stopped.err;
}

// Lines of `text` that hold `part` (and `also`).
int lines_with(const std::string& text, const std::string& part, const std::string& also = {})
{
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += has(line, part) && has(line, also) ? 1 : 0;
    return count;
}

TEST(upgrade_e2e, the_last_repeat_of_an_unanswered_frame_reaches_each_module_before_corvel_ends)
{
    // A step goes out once and four times again, then a last time as the exchange gives up;
    // right after that last one the port is set back to the module's line and closed, and the
    // program ends. Two modules at once: each port's close waits for its own output.
    struct CASE {
        const char* what;
        std::vector<std::string> fault;
        const char* frame;  // in the module's log of the frames it received
        const char* traced;  // in corvel's trace
    };
    const CASE cases[] = {
        {"the request to enter upgrade mode (at the module's line)", {"--upg-ignore-enter"}, "23: 68 3a 57 19 ",
         "] sent W 0x19: enter upgrade mode"},
        {"block 1 (at 115200 bit/s, the line set back to 9600 after it)", {"--upg-drop-ack", "1:always"},
         "137: 68 3a 57 1b 01 00 ", "] sent W 0x1B: firmware block 1:"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        temp_home home;
        const std::string file = write_file(home, "firmware.bin", image_bytes(400));
        std::vector<std::string> options = c.fault;
        options.push_back("--verbose");
        options.insert(options.end(), {"--link", "COM7"});
        vmodule first(home, options);
        options.back() = "COM8";
        vmodule second(home, options);
        const RUN r = run_corvel(home, {"--port", "COM7,COM8", "--baud", "9600", "--verbose", "upgrade", file});
        EXPECT_EQ(r.status, 1) << r.err;
        for (const vmodule* module : {&first, &second})
            EXPECT_EQ(lines_with(module->log(), "vmodule: rx #", c.frame), 6) << module->log();
        EXPECT_EQ(lines_with(r.err, c.traced), 2 * 6) << "what is traced as sent went out\n" << r.err;
        EXPECT_EQ(lines_with(r.err, "not sent"), 0) << r.err;
        EXPECT_EQ(lines_with(r.err, "] port closed"), 2 * 2) << "opened, closed for the start, closed at the end\n"
                                                            << r.err;
    }
}

TEST(upgrade_e2e, a_file_that_is_no_image_never_reaches_the_module)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    bytes marker_first = image_bytes(600);
    std::fill(marker_first.begin() + 3, marker_first.begin() + 7, 0);
    const std::string marker = "CVFW";
    std::copy(marker.begin(), marker.end(), marker_first.begin());
    const fs::path fifo = home.path() / "firmware.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path huge = home.path() / "huge.bin";
    std::ofstream(huge).close();
    fs::resize_file(huge, 8'388'608);  // 65,537 blocks
    struct CASE {
        std::string file;
        std::string text;
    };
    const CASE cases[] = {
        {write_file(home, "marker_first.bin", marker_first),
         "bin file is bad!!!: " + (home.path() / "marker_first.bin").string() +
             ": no image marker: a firmware image of the module carries the four letters CVFW somewhere after its "
             "first byte"},
        {(home.path() / "missing.bin").string(),
         "Fail to open file: " + (home.path() / "missing.bin").string() + ": no such file"},
        {fifo.string(), "Fail to open file: " + fifo.string() + ": is a FIFO, not a regular file"},
        {home.path().string(), "Fail to open file: " + home.path().string() + ": is a directory, not a regular file"},
        {huge.string(), "file is huge!!! (an image may hold at most 8388607 bytes): " + huge.string() +
                            ": it is 8388608 bytes: the transfer counts at most 65536 blocks of 128 bytes, the last "
                            "one partly filled"},
        {"", "Please select the file to upgrade: no file name given"},
    };
    for (const CASE& c : cases) {
        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "upgrade", c.file});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "corvel: " + c.text)) << r.err;
    }
    EXPECT_FALSE(has(module.log(), "rx #")) << module.log();
}

}  // namespace
}  // namespace corvel::test
