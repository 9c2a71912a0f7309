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
    const json result = json::parse(listed.out, nullptr, false);
    EXPECT_EQ(result["exit_status"], 1) << listed.out;
    EXPECT_EQ(result["status"], "different");
    EXPECT_EQ(result["reason"], "different");
    EXPECT_TRUE(has(result.value("text", ""), "3 fields differ")) << listed.out;
    EXPECT_EQ(result["data"], json::parse(R"([{"field": "can_id", "module": "0x123", "file": "0x555"},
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
    const json same_result = json::parse(same_json.out, nullptr, false);
    EXPECT_EQ(same_result["reason"], "done") << same_json.out;
    EXPECT_EQ(same_result["data"], json::array()) << same_json.out;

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
    json verify_result = json::parse(as_json.out, nullptr, false);
    EXPECT_TRUE(has(verify_result.value("text", ""), "holds other values than the file for can_id")) << as_json.out;
    verify_result.erase("text");
    EXPECT_EQ(verify_result, json::parse(R"({"exit_status": 1, "status": "saved, verify failed", "reason": "values_differ",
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

// --- Values the window cannot show ----------------------------------------------------------

// What an export from a window that had read nothing held: the codes of its empty lists.
constexpr const char* EMPTY_LISTS_PROFILE =
    R"({"uart_rate_code": 1, "uart_parity_code": 1, "uart_data_bits": 7, "uart_stop_code": 0,
        "can_rate_code": 255, "frame_type": 4, "frame": "Extended", "conv_mode": 0, "conv_direction": 0,
        "id_length": 0})";

TEST(corvel_diff, save_and_diff_refuse_values_the_window_cannot_show_unless_forced)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    const ARGS line = {"--port", module.device(), "--baud", "9600"};
    const RUN before = run_corvel(home, with(line, {"read"}));
    ASSERT_EQ(before.status, 0) << before.err;
    const std::string fields = "uart_rate_code 1 (the window offers 2..17), uart_data_bits 7 (the window offers 8 or 9), "
                               "uart_stop_code 0 (the window offers 1..3), can_rate_code 255 (the window offers 0..15 "
                               "or 50), conv_mode 0 (the window offers 1..5), conv_direction 0 (the window offers "
                               "1..3), id_length 0 (the window offers 1..4)";
    struct CASE {
        const char* command;
        const char* consequence;
    } cases[] = {{"save", "nothing was written"}, {"diff", "nothing was compared"}};
    for (const CASE& c : cases) {
        const std::size_t log_before = module.log().size();
        const RUN refused = run_corvel(home, with(line, {c.command, "-", "--json"}), EMPTY_LISTS_PROFILE);
        EXPECT_EQ(refused.status, 2) << refused.err;
        EXPECT_TRUE(has(refused.err, "corvel: standard input sets values the window cannot show: " + fields + "; " +
                                         c.consequence + ". A module given one may stop answering; --force takes "
                                                         "them as given\n"))
            << refused.err;
        const json result = json::parse(refused.out, nullptr, false);
        EXPECT_EQ(result["reason"], "values_not_offered") << refused.out;
        EXPECT_EQ(result["status"], std::string(c.command) == "save" ? "not saved" : "error") << refused.out;
        EXPECT_FALSE(has(module.log().substr(log_before), ": 68 3a 57")) << "no write frame ('W')\n" << module.log();
    }
    EXPECT_EQ(run_corvel(home, with(line, {"read"})).out, before.out) << "the module holds what it held";

    // A file that sets one such value is refused for it alone.
    const RUN one = run_corvel(home, with(line, {"save", "-"}), R"({"can_id": 5, "conv_mode": 9})");
    EXPECT_EQ(one.status, 2) << one.err;
    EXPECT_TRUE(has(one.err, "standard input sets values the window cannot show: conv_mode 9 (the window offers "
                             "1..5); nothing was written"))
        << one.err;

    // --force: compared, then written as given, each value named.
    const RUN compared = run_corvel(home, with(line, {"diff", "-", "--force"}), EMPTY_LISTS_PROFILE);
    EXPECT_EQ(compared.status, 1) << compared.err;
    EXPECT_TRUE(has(compared.out, "can_rate_code: module 250 kbit/s, file code 255\n")) << compared.out;
    const RUN forced = run_corvel(home, with(line, {"save", "-", "--force"}), R"({"can_id": 5, "conv_mode": 9})");
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(has(forced.err, "warning: standard input sets values the window cannot show, taken as given (--force): "
                                "conv_mode 9 (the window offers 1..5)"))
        << forced.err;
    const json after = json::parse(run_corvel(home, with(line, {"read"})).out, nullptr, false);
    EXPECT_EQ(after["conv_mode"], 9);
    EXPECT_EQ(after["can_id"], 5);
}

// A module that holds values the window cannot show already (7 data bits, a serial side the
// window's list does not name): what corvel read printed of it compares equal to it and saves
// back without a word.
TEST(corvel_diff, a_profile_read_from_a_module_with_such_values_compares_equal_to_it)
{
    temp_home home;
    vmodule module(home, {"--data-bits", "7", "--verbose"});
    const ARGS line = {"--port", module.device(), "--baud", "9600", "--data-bits", "7"};
    const RUN read = run_corvel(home, with(line, {"read"}));
    ASSERT_EQ(read.status, 0) << read.err;
    ASSERT_EQ(json::parse(read.out, nullptr, false)["uart_data_bits"], 7) << read.out;
    const RUN diff = run_corvel(home, with(line, {"diff", "-"}), read.out);
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "");
    EXPECT_FALSE(has(diff.err, "cannot show")) << diff.err;
    const RUN save = run_corvel(home, with(line, {"save", "-"}), read.out);
    EXPECT_EQ(save.status, 0) << save.err;
    EXPECT_FALSE(has(save.err, "cannot show")) << save.err;
}

// --- What a save ended in, for a script ---------------------------------------------------------

TEST(corvel_diff, saved_but_not_verified_and_not_saved_are_different_outcomes)
{
    temp_home home;
    const std::string file = R"({"can_id": 7})";
    // At a fixed rate the requests are counted: 19 reads, 17 writes, the commit (37), then the
    // read of --verify (38 on).
    struct CASE {
        const char* lost_reply;
        int status;
        const char* words;
        const char* reason;
        const char* said;
    } cases[] = {
        {"38", 1, "saved, not verified", "verify_read_failed",
         "the configuration was saved, but reading it back to verify it failed"},
        {"37", 1, "not saved", "commit_not_acknowledged", "the module did not acknowledge the commit"},
        {"25", 1, "not saved", "write_not_acknowledged", "the module did not acknowledge the write of chunk 8"},
        {"3", 1, "not saved", "no_answer", "the module's configuration could not be read first"},
    };
    for (const CASE& c : cases) {
        vmodule module(home, {"--drop-reply", c.lost_reply});
        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "--json", "save", "-", "--verify"},
                                 file);
        EXPECT_EQ(r.status, c.status) << c.lost_reply << "\n" << r.err;
        const json result = json::parse(r.out, nullptr, false);
        EXPECT_EQ(result["exit_status"], c.status) << r.out;
        EXPECT_EQ(result["status"], c.words) << r.out;
        EXPECT_EQ(result["reason"], c.reason) << r.out;
        EXPECT_TRUE(has(result.value("text", ""), c.said)) << r.out;
    }
}

}  // namespace
}  // namespace corvel::test
