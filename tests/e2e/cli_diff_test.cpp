// corvel diff and save --verify against the virtual module: what differs is named field by
// field with its exit status, and a module that commits something else than it was sent is
// caught (the module's --keep-chunk fault).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "programs.hpp"

namespace corvel::test {
namespace {

using nlohmann::json;
using ARGS = std::vector<std::string>;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ARGS with(ARGS first, const ARGS& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

std::string write_profile(const temp_home& home, const std::string& name, const std::string& text)
{
    const std::filesystem::path p = home.path() / name;
    std::ofstream(p) << text;
    return p.string();
}

TEST(corvel_diff, names_each_field_the_file_sets_to_another_value_and_says_so_in_its_exit_status)
{
    temp_home home;
    vmodule module(home, {});
    const ARGS line = {"--port", module.device(), "--baud", "9600"};
    // uart_rate is the module's own 9600; the identity is never compared.
    const std::string site = write_profile(
        home, "site.json",
        R"({"can_id_hex": "0x555", "uart_rate": 9600, "model": "ELSEWHERE", "conv_mode_name": "Modbus",
            "filters": [{}, {"mask_hex": "0x0"}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})");

    const RUN text = run_corvel(home, with(line, {"diff", site}));
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(text.out, "can_id: module 0x123, file 0x555\n"
                        "conv_mode: module Transparent transform, file Modbus\n"
                        "filters[1].mask: module 0x1FFF0000, file 0x0\n");
    EXPECT_TRUE(has(text.err, "model is \"ELSEWHERE\" in the file and \"CVL-CAN232\" on the module")) << text.err;
    EXPECT_TRUE(has(text.err, "corvel: 3 fields differ")) << text.err;

    const RUN listed = run_corvel(home, with(line, {"--json", "diff", site}));
    EXPECT_EQ(listed.status, 1) << listed.err;
    EXPECT_EQ(json::parse(listed.out, nullptr, false),
              json::parse(R"([{"field": "can_id", "module": "0x123", "file": "0x555"},
                              {"field": "conv_mode", "module": "Transparent transform", "file": "Modbus"},
                              {"field": "filters[1].mask", "module": "0x1FFF0000", "file": "0x0"}])"))
        << listed.out;

    // Once saved, the module holds every value the file names: nothing to print, status 0.
    ASSERT_EQ(run_corvel(home, with(line, {"save", site})).status, 0);
    const RUN same = run_corvel(home, with(line, {"diff", site}));
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    const RUN same_json = run_corvel(home, with(line, {"diff", "-", "--json"}), R"({"can_id": 1365})");
    EXPECT_EQ(same_json.status, 0) << same_json.err;
    EXPECT_EQ(same_json.out, "[]\n");

    // What read prints compares equal to the module it came from.
    const RUN read = run_corvel(home, with(line, {"read"}));
    ASSERT_EQ(read.status, 0);
    const RUN whole = run_corvel(home, with(line, {"diff", "-"}), read.out);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out, "");
}

TEST(corvel_diff, trouble_is_exit_status_2_never_1)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    const ARGS line = {"--port", module.device(), "--baud", "9600"};
    ASSERT_TRUE(module.wait_for_log("listening at")) << module.log();
    const std::string log_before = module.log();
    const RUN refused = run_corvel(home, with(line, {"diff", "-"}), R"({"can_idd": 5})");
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_TRUE(has(refused.err, "standard input: can_idd: not a configuration field (did you mean can_id?); "
                                 "nothing was sent"))
        << refused.err;
    EXPECT_EQ(module.log(), log_before) << "a refused file sends nothing";

    // A module at another rate never answers: that is no difference, it is trouble.
    vmodule elsewhere(home, {"--baud", "19200"});
    const RUN silent = run_corvel(home, {"--port", elsewhere.device(), "--baud", "9600", "diff", "-"}, "{}");
    EXPECT_EQ(silent.status, 2) << silent.err;
    EXPECT_TRUE(has(silent.err, "Read parameter:failure")) << silent.err;
    EXPECT_EQ(silent.out, "");
}

TEST(corvel_diff, save_verify_catches_a_module_that_commits_something_else)
{
    temp_home home;
    // Chunk 4 (the CAN side: identifier, rate, frame type) is acknowledged but not taken.
    vmodule stubborn(home, {"--keep-chunk", "4"});
    const ARGS line = {"--port", stubborn.device(), "--baud", "9600"};
    const std::string file = R"({"can_id": 7, "conv_mode": 3})";

    const RUN unverified = run_corvel(home, with(line, {"save", "-"}), file);
    EXPECT_EQ(unverified.status, 0) << "acknowledged is all a save without --verify knows\n" << unverified.err;

    const RUN verified = run_corvel(home, with(line, {"save", "-", "--verify"}), file);
    EXPECT_EQ(verified.status, 1) << verified.err;
    EXPECT_TRUE(has(verified.err, "Save parameter:success")) << verified.err;
    EXPECT_TRUE(has(verified.err, "corvel: the module acknowledged the save but holds other values than the file "
                                  "for can_id (sent 0x7, holds 0x123)\n"))
        << verified.err;
    EXPECT_FALSE(has(verified.err, "conv_mode (sent")) << "conv_mode was taken\n" << verified.err;
    const RUN as_json = run_corvel(home, with(line, {"save", "-", "--verify", "--json"}), file);
    EXPECT_EQ(as_json.status, 1);
    EXPECT_EQ(json::parse(as_json.out, nullptr, false),
              json::parse(R"({"exit_status": 1, "status": "not completed",
                              "differences": [{"field": "can_id", "file": "0x7", "module": "0x123"}]})"))
        << as_json.out;

    // diff shows the same afterwards.
    const RUN diff = run_corvel(home, with(line, {"diff", "-"}), file);
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(diff.out, "can_id: module 0x123, file 0x7\n");

    // A module that takes what it is sent passes the check.
    vmodule faithful(home, {});
    const RUN good = run_corvel(home, {"--port", faithful.device(), "--baud", "9600", "save", "-", "--verify"}, file);
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_TRUE(has(good.err, "corvel: verified: the module holds every value the file names")) << good.err;
}

}  // namespace
}  // namespace corvel::test
