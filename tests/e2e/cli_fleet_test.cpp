// corvel on several modules at once: every port gets its own connection, probe and line, all
// in one event loop; standard output is one JSON object keyed by port, messages carry the
// port's name, a summary names the ports that failed, and the exit status is the worst.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs.hpp"

namespace corvel::test {
namespace {

using nlohmann::json;
// The position of the first line of `text` that starts with `start` and holds `part`; the
// number of lines when there is none.
std::size_t first_line(const std::string& text, const std::string& start, const std::string& part)
{
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n)
        if (line.rfind(start, 0) == 0 && has(line, part))
            return n;
    return n;
}

// Lines of `text` that start with `start` and hold `part`.
std::size_t count_lines(const std::string& text, const std::string& start, const std::string& part)
{
    std::istringstream in(text);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.rfind(start, 0) == 0 && has(line, part) ? 1 : 0;
    return n;
}

// A port's result without its text (what was said of it on standard error), which the tests
// look at on standard error itself.
json without_text(json ports)
{
    for (auto& [port, result] : ports.items())
        result.erase("text");
    return ports;
}

TEST(corvel_fleet, three_modules_one_silent_two_results_and_the_failure_named)
{
    temp_home home;
    vmodule first(home, {"--link", "COM7", "--model", "FIRST"});
    // It listens at 19200 bit/s: to a tool at 9600 it is silent.
    vmodule silent(home, {"--link", "COM8", "--baud", "19200"});
    vmodule third(home, {"--link", "COM9", "--model", "THIRD"});
    ASSERT_FALSE(first.device().empty() || silent.device().empty() || third.device().empty());

    const RUN r = run_corvel(home, {"--port", "COM7,COM8", "--port", "COM9", "--baud", "9600", "--verbose", "read"});
    EXPECT_EQ(r.status, 1) << r.err;
    const json out = json::parse(r.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << r.out;
    std::vector<std::string> keys;
    for (const auto& item : out.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"COM7", "COM8", "COM9"})) << "in the order given";
    EXPECT_EQ(out["COM7"]["model"], "FIRST");
    EXPECT_EQ(out["COM9"]["model"], "THIRD");
    EXPECT_EQ(out["COM9"]["filters"].size(), 14u);
    // The port that failed says why, in a word and in what was said of it.
    EXPECT_TRUE(has(out["COM8"].value("text", ""), "Read parameter:failure")) << r.out;
    EXPECT_EQ(without_text(json{{"COM8", out["COM8"]}})["COM8"],
              json::parse(R"({"exit_status": 1, "status": "not completed", "reason": "no_answer"})"));

    // With --json: one object for the run, each port's under ports.
    const RUN as_json = run_corvel(home, {"--port", "COM7,COM8", "--baud", "9600", "--json", "read"});
    EXPECT_EQ(as_json.status, 1) << as_json.err;
    const json all = json::parse(as_json.out, nullptr, false);
    EXPECT_EQ(all["exit_status"], 1) << as_json.out;
    EXPECT_EQ(all["reason"], "no_answer") << as_json.out;
    EXPECT_TRUE(has(all.value("text", ""), "done: COM7; failed: COM8 (exit status 1)")) << as_json.out;
    EXPECT_EQ(all["ports"]["COM7"]["data"]["model"], "FIRST") << as_json.out;
    EXPECT_EQ(all["ports"]["COM7"]["reason"], "done") << as_json.out;
    EXPECT_EQ(all["ports"]["COM8"]["reason"], "no_answer") << as_json.out;
    EXPECT_TRUE(has(all["ports"]["COM8"].value("text", ""), "Read parameter:failure")) << as_json.out;

    EXPECT_TRUE(has(r.err, "\nCOM7: Read parameter:success\n")) << r.err;
    EXPECT_TRUE(has(r.err, "\nCOM9: Read parameter:success\n")) << r.err;
    EXPECT_TRUE(has(r.err, "\nCOM8: Read parameter:failure\n")) << r.err;
    EXPECT_TRUE(has(r.err, "\ncorvel: done: COM7, COM9; failed: COM8 (exit status 1)\n")) << r.err;

    // At the same time, not one after the other: the silent port's first request goes out
    // before the first port's second one, and the third port's requests do not wait for the
    // silent port's time-out. (One after the other, COM7 would have sent all 19 requests
    // before COM8 its first, and COM9 would start only after COM8 failed.)
    EXPECT_EQ(count_lines(r.err, "COM7: [", "] sent R 0x"), 19u) << r.err;
    const std::size_t silent_first = first_line(r.err, "COM8: [", "] sent R 0x");
    const std::size_t first_fourth = first_line(r.err, "COM7: [", "] sent R 0x04");
    const std::size_t third_first = first_line(r.err, "COM9: [", "] sent R 0x");
    const std::size_t silent_failure = first_line(r.err, "COM8: Read parameter:failure", "");
    EXPECT_LT(silent_first, first_fourth) << r.err;
    EXPECT_LT(third_first, silent_failure) << r.err;
}

TEST(corvel_fleet, a_site_profile_saved_and_verified_on_every_module)
{
    temp_home home;
    vmodule first(home, {"--link", "COM33"});
    vmodule stubborn(home, {"--link", "COM34", "--keep-chunk", "4"});
    const std::filesystem::path site = home.path() / "site.json";
    std::ofstream(site) << R"({"can_id_hex": "0x18FF50E5", "frame": "Extended", "conv_mode": 3})";

    const RUN saved = run_corvel(home, {"--port", "COM33", "--port", "COM34", "--baud", "9600", "save",
                                        site.string(), "--verify"});
    EXPECT_EQ(saved.status, 1) << saved.err;
    EXPECT_EQ(without_text(json::parse(saved.out, nullptr, false)),
              json::parse(R"({"COM33": {"exit_status": 0, "status": "done", "reason": "done"},
                              "COM34": {"exit_status": 1, "status": "saved, verify failed", "reason": "values_differ",
                                "differences": [
                                 {"field": "can_id", "file": "0x18FF50E5", "module": "0x123"},
                                 {"field": "frame_type", "file": "Extended", "module": "Standard"}]}})"))
        << saved.out;
    EXPECT_TRUE(has(saved.err, "corvel: COM33: verified: the module holds every value the file names")) << saved.err;
    EXPECT_TRUE(has(saved.err, "corvel: COM34: the module acknowledged the save but holds other values than the "
                               "file for can_id (sent 0x18FF50E5, holds 0x123), frame_type (sent Extended, holds "
                               "Standard)"))
        << saved.err;
    EXPECT_TRUE(has(saved.err, "corvel: done: COM33; failed: COM34 (exit status 1)")) << saved.err;

    // diff over both: a list per port, the one that differs named in the summary.
    const RUN diff = run_corvel(home, {"--port", "COM33,COM34", "--baud", "9600", "diff", site.string()});
    EXPECT_EQ(diff.status, 1) << diff.err;
    const json lists = json::parse(diff.out, nullptr, false);
    EXPECT_EQ(lists["COM33"], json::array()) << diff.out;
    EXPECT_EQ(lists["COM34"].size(), 2u) << diff.out;
    EXPECT_TRUE(has(diff.err, "corvel: equal: COM33; different: COM34\n")) << diff.err;

    // Restart both: a status per port.
    const RUN restart = run_corvel(home, {"--port", "COM33,COM34", "--baud", "9600", "--quiet", "restart"});
    EXPECT_EQ(restart.status, 0) << restart.err;
    EXPECT_EQ(restart.err, "") << "quiet, and nothing failed";
    EXPECT_EQ(without_text(json::parse(restart.out, nullptr, false)),
              json::parse(R"({"COM33": {"exit_status": 0, "status": "done", "reason": "done"},
                              "COM34": {"exit_status": 0, "status": "done", "reason": "done"}})"));
}

TEST(corvel_fleet, each_port_probes_its_own_rate_and_one_device_is_not_opened_twice)
{
    temp_home home;
    vmodule slow(home, {"--link", "COM7", "--baud", "1200"});
    vmodule fast(home, {"--link", "COM8", "--baud", "115200"});
    const RUN probe = run_corvel(home, {"--port", "COM7,COM8", "probe"});
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(json::parse(probe.out, nullptr, false),
              json::parse(R"({"COM7": {"rate": 1200, "model": "CVL-CAN232"},
                              "COM8": {"rate": 115200, "model": "CVL-CAN232"}})"))
        << probe.out;

    // COM7 and its device are one port: refused before anything is opened.
    const RUN twice = run_corvel(home, {"--port", "COM7", "--port", slow.device(), "read"});
    EXPECT_EQ(twice.status, 2) << twice.err;
    EXPECT_TRUE(has(twice.err, "corvel: --port COM7 and --port " + slow.device() + " are the same device")) << twice.err;
    EXPECT_EQ(twice.out, "");
}

TEST(corvel_fleet, an_upgrade_of_two_modules_at_once)
{
    temp_home home;
    const std::filesystem::path image = home.path() / "firmware.bin";
    vmodule maker(home, {"--make-image", image.string(), "--image-size", "1000"});
    ASSERT_TRUE(std::filesystem::exists(image));
    const std::filesystem::path first_copy = home.path() / "first.bin";
    const std::filesystem::path second_copy = home.path() / "second.bin";
    vmodule first(home, {"--link", "COM7", "--image-out", first_copy.string()});
    vmodule second(home, {"--link", "COM8", "--image-out", second_copy.string()});
    const RUN r = run_corvel(home, {"--port", "COM7,COM8", "--baud", "9600", "upgrade", image.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "COM7: Upgrade success")) << r.err;
    EXPECT_TRUE(has(r.err, "COM8: Upgrade success")) << r.err;
    auto content = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string expected = content(image);
    expected.resize(1024, '\xFF');  // eight blocks, the last one filled up
    EXPECT_EQ(content(first_copy), expected);
    EXPECT_EQ(content(second_copy), expected);
}

}  // namespace
}  // namespace corvel::test
