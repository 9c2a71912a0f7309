// corvel send against the virtual module: the bytes with their checksum reach the module, a
// repeat sends as often as asked, what came back is printed (as text and as JSON) and is what
// the module sent, nothing back is a failure a script can see, and a command line that cannot
// be sent is refused before the port is opened.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "programs.hpp"
#include "protocol/frame.hpp"

namespace corvel::test {
namespace {

using nlohmann::json;
ARGS on(const vmodule& module, const ARGS& more)
{
    ARGS args{"--port", module.device(), "--baud", "9600"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The bytes of the module's --verbose lines that start with `mark` ("vmodule: tx"), upper-case
// pairs joined by blanks.
std::string logged_bytes(const std::string& log, const std::string& mark)
{
    std::string all;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(mark, 0) != 0)
            continue;
        std::istringstream pairs(line.substr(line.find(':', mark.size()) + 1));
        for (std::string pair; pairs >> pair;) {
            for (char& c : pair)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            all += (all.empty() ? "" : " ") + pair;
        }
    }
    return all;
}

std::string hex_of(const COMMAND_FRAME::bytes& frame)
{
    std::string text;
    for (const std::uint8_t b : frame) {
        char pair[4];
        std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", unsigned{b});
        text += pair;
    }
    return text;
}

TEST(cli_send, the_bytes_and_their_checksum_reach_the_module_and_what_came_back_is_printed)
{
    temp_home home;
    vmodule module(home, {"--no-pace", "--verbose", "--noise", "PONG", "--noise-every-ms", "100"});
    ASSERT_FALSE(module.device().empty());

    const RUN r = run_corvel(home, on(module, {"send", "01 03 00 00 00 01", "--checksum", "modbus", "--listen-ms", "450",
                                               "--json"}));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const json out = json::parse(r.out);
    EXPECT_EQ(out["data"]["sent"], "01 03 00 00 00 01 84 0A");
    EXPECT_EQ(out["data"]["sends"], 1);
    const json& received = out["data"]["received"];
    ASSERT_GE(received.size(), 3u) << r.out;  // PONG every 100 ms for 450 ms
    double last = -1;
    for (const json& delivery : received) {
        EXPECT_EQ(delivery["bytes"], "50 4F 4E 47");
        EXPECT_GE(delivery["ms"].get<double>(), last);
        last = delivery["ms"].get<double>();
    }
    EXPECT_LE(last, 450 + 200);  // within the window (and the time to notice its end)
    EXPECT_EQ(logged_bytes(module.log(), "vmodule: rx bytes"), "01 03 00 00 00 01 84 0A");
    EXPECT_EQ(r.err.find("received:"), std::string::npos) << r.err;  // on standard output only

    // As text: a line per delivery, its time and its bytes.
    const RUN text = run_corvel(home, on(module, {"send", "--text", "AT", "--listen-ms", "250"}));
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_NO_THROW((void)std::stod(line.substr(0, tab))) << line;
        EXPECT_EQ(line.substr(tab + 1), "50 4F 4E 47");
    }
    EXPECT_GE(count, 1u) << text.out;
}

TEST(cli_send, a_request_frame_gets_the_modules_reply_and_a_repeat_sends_as_often_as_asked)
{
    temp_home home;
    vmodule module(home, {"--no-pace", "--verbose"});
    ASSERT_FALSE(module.device().empty());
    const std::string request = hex_of(make_frame(CMD_READ, 1));
    const RUN r = run_corvel(home, on(module, {"send", request, "--repeat-ms", "50", "--count", "3", "--listen-ms",
                                               "300", "--json"}));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const json out = json::parse(r.out);
    EXPECT_EQ(out["data"]["sends"], 3);
    std::string back;
    for (const json& delivery : out["data"]["received"])
        back += (back.empty() ? "" : " ") + delivery["bytes"].get<std::string>();
    // What came back is every byte the module sent: its three replies.
    EXPECT_EQ(back, logged_bytes(module.log(), "vmodule: tx"));
    EXPECT_EQ(occurrences(logged_bytes(module.log(), "vmodule: rx bytes"), request), 3u);
    EXPECT_EQ(occurrences(back, "68 3A 5A 01 "), 3u) << back;  // the first reply frame of each read
}

TEST(cli_send, nothing_back_is_exit_status_1_and_a_refused_command_line_sends_nothing)
{
    temp_home home;
    vmodule module(home, {"--no-pace", "--verbose"});
    ASSERT_FALSE(module.device().empty());
    const RUN silent = run_corvel(home, on(module, {"send", "41 42", "--checksum", "xor8", "--listen-ms", "200", "--json"}));
    EXPECT_EQ(silent.status, 1) << silent.err;
    const json out = json::parse(silent.out);
    EXPECT_EQ(out["reason"], "no_answer");
    EXPECT_EQ(out["data"]["sent"], "41 42 03");
    EXPECT_TRUE(out["data"]["received"].empty());
    EXPECT_NE(silent.err.find("nothing came back within 200 ms"), std::string::npos) << silent.err;

    const std::string before = module.log();
    struct CASE {
        ARGS args;
        const char* said;
    } cases[] = {
        {{"send"}, "HEX or as --text TEXT"},
        {{"send", "41", "--text", "A"}, "HEX or as --text TEXT"},
        {{"send", "0x41"}, "\"0x41\" is not hexadecimal bytes"},
        {{"send", "   "}, "no bytes to send"},
        {{"send", "41", "--count", "3"}, "--repeat-ms and --count go together"},
        {{"send", "41", "--repeat-ms", "5", "--count", "2"}, "--repeat-ms takes milliseconds from 10"},
        {{"send", "41", "--repeat-ms", "10", "--count", "0"}, "--count takes a number of sends from 1"},
        {{"send", "41", "--checksum", "crc32"}, "--checksum takes none, modbus, ccitt-false, sum8, xor8 or crc8"},
        {{"send", "41", "--listen-ms", "-1"}, "--listen-ms takes milliseconds from 0"},
        {{"send", std::string(2048, 'a'), "--checksum", "sum8"}, "at most 1024 bytes, checksum included; these are 1025"},
        {{"read", "--checksum", "modbus"}, "--checksum goes with send only"},
    };
    for (const CASE& c : cases) {
        const RUN r = run_corvel(home, on(module, c.args));
        EXPECT_EQ(r.status, 2) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    EXPECT_EQ(module.log(), before);  // no port was opened, nothing sent
}

}  // namespace
}  // namespace corvel::test
