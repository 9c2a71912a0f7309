// corvel against the virtual module, both real programs over a real pseudo-terminal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "programs.hpp"

namespace corvel::test {
namespace {

using nlohmann::json;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs corvel and parses what it printed; fails the test when that is not JSON.
json read_config(const temp_home& home, const std::vector<std::string>& args)
{
    const RUN r = run_corvel(home, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Read parameter:success")) << r.err;
    return json::parse(r.out, nullptr, false);
}

TEST(corvel_e2e, read_prints_the_identity_and_configuration)
{
    temp_home home;
    vmodule module(home, {"--model", "CVL-E2E", "--serial", "A1B2C3D4E5F6"});
    ASSERT_FALSE(module.device().empty());
    const json j = read_config(home, {"--port", module.device(), "--baud", "9600", "read"});
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["model"], "CVL-E2E");
    EXPECT_EQ(j["serial_no"], "a1b2c3d4e5f6");
    EXPECT_EQ(j["uart_rate"], 9600);  // the module's own serial side
    EXPECT_EQ(j["filters"].size(), 14u);
}

TEST(corvel_e2e, save_then_read_back_gives_the_saved_configuration)
{
    temp_home home;
    vmodule module(home, {});
    const std::vector<std::string> line = {"--port", module.device(), "--baud", "9600"};
    auto args = [&](std::vector<std::string> more) {
        std::vector<std::string> a = line;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    json config = read_config(home, args({"read"}));
    ASSERT_TRUE(config.is_object());
    config["can_id"] = "0x18FF50E5";
    config["frame_type"] = 4;
    config["can_rate_code"] = 50;
    config["sjw_index"] = 0;
    config["tseg1_index"] = 12;
    config["tseg2_index"] = 1;
    config["brp"] = 9;
    config["conv_mode"] = 3;
    config["filters"][0] = {{"type", 1}, {"acceptance", 0x123}, {"mask", 0x7FF}};
    config["filters"][13] = {{"type", 2}, {"acceptance", 0x1FFFFFFF}, {"mask", 0}};

    const RUN saved = run_corvel(home, args({"save", "-"}), config.dump());
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(has(saved.err, "Save parameter:success")) << saved.err;

    const json back = read_config(home, args({"read"}));
    EXPECT_EQ(back["can_id"], 0x18FF50E5u);
    EXPECT_EQ(back["frame_type"], 4);
    EXPECT_EQ(back["can_rate"], "250.00k bps");
    EXPECT_EQ(back["conv_mode"], 3);
    EXPECT_EQ(back["filters"][0]["acceptance"], 0x123);
    EXPECT_EQ(back["filters"][13]["type"], 2);
    EXPECT_EQ(back["filters"][13]["acceptance"], 0x1FFFFFFF);
    EXPECT_EQ(back["uart_reserved"], config["uart_reserved"]);
}

TEST(corvel_e2e, restart_and_factory_reset_are_acknowledged_and_reset_restores_the_defaults)
{
    temp_home home;
    vmodule module(home, {});
    const std::string port = module.device();
    json config = read_config(home, {"--port", port, "--baud", "9600", "read"});
    const json factory_id = config["can_id"];
    config["can_id"] = 0x555;
    ASSERT_EQ(run_corvel(home, {"--port", port, "--baud", "9600", "save", "-"}, config.dump()).status, 0);

    // Asking for 1.5 stop bits: the pseudo-terminal keeps 1, so the module still hears us.
    const RUN restart = run_corvel(home, {"--port", port, "--baud", "9600", "--stop", "1.5", "restart"});
    EXPECT_EQ(restart.status, 0) << restart.err;
    EXPECT_TRUE(has(restart.err, "Restart device:success")) << restart.err;
    EXPECT_TRUE(has(restart.err, "cannot set 1.5 stop bits")) << restart.err;
    EXPECT_EQ(read_config(home, {"--port", port, "--baud", "9600", "read"})["can_id"], 0x555);

    const RUN reset = run_corvel(home, {"--port", port, "--baud", "9600", "factory-reset"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_TRUE(has(reset.err, "Reset to Factory setting:success")) << reset.err;
    EXPECT_EQ(read_config(home, {"--port", port, "--baud", "9600", "read"})["can_id"], factory_id);
}

TEST(corvel_e2e, auto_finds_a_module_at_9600_and_reads_it)
{
    temp_home home;
    vmodule module(home, {"--model", "AT-9600"});
    const json j = read_config(home, {"--port", module.device(), "read"});  // AUTO is the default
    EXPECT_EQ(j["model"], "AT-9600");
}

TEST(corvel_e2e, probe_finds_a_module_at_1200)
{
    temp_home home;
    vmodule module(home, {"--baud", "1200", "--model", "SLOW"});
    const RUN r = run_corvel(home, {"--port", module.device(), "probe"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out, nullptr, false);
    EXPECT_EQ(j["rate"], 1200);
    EXPECT_EQ(j["model"], "SLOW");
    EXPECT_TRUE(has(r.err, "Communication success,current baudrate:1200")) << r.err;
}

TEST(corvel_e2e, at_1200_baud_frames_arrive_in_pieces_and_text_between_them_is_logged)
{
    temp_home home;
    // At 1200 bit/s a byte takes 8.3 ms, far more than the 2 ms that ends a read: every
    // frame arrives byte by byte. The text after the first reply arrives the same way.
    vmodule module(home, {"--baud", "1200", "--split", "8,7,8", "--split-gap-ms", "5", "--noise", "NOISE"});
    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "1200", "read"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Read parameter:success")) << r.err;
    EXPECT_TRUE(has(r.err, "received: N\n")) << r.err;
    EXPECT_TRUE(has(r.err, "received: E\n")) << r.err;
    EXPECT_EQ(json::parse(r.out, nullptr, false)["model"], "CVL-CAN232");
}

TEST(corvel_e2e, a_read_whose_reply_is_lost_or_corrupted_fails_with_exit_status_1)
{
    struct CASE {
        const char* option;
        const char* request;
        const char* also_said;
    };
    const CASE cases[] = {{"--drop-reply", "5", ""}, {"--corrupt-reply", "3", "protocol is wrong!"}};
    for (const CASE& c : cases) {
        temp_home home;
        vmodule module(home, {c.option, c.request});
        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
        EXPECT_EQ(r.status, 1) << c.option << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "Read parameter:failure")) << r.err;
        EXPECT_TRUE(has(r.err, c.also_said)) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(corvel_e2e, missing_ports_and_a_port_in_use_give_exit_status_2)
{
    temp_home home;
    for (const char* port : {"/dev/corvel-no-such-port", "COM200"}) {
        const RUN r = run_corvel(home, {"--port", port, "--baud", "9600", "read"});
        EXPECT_EQ(r.status, 2) << port << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "The target comport is in use or not existing!")) << r.err;
    }

    // A first corvel holds the port while it probes a module that never answers it (it asks
    // for 2 stop bits, which the pseudo-terminal keeps and the module's 8N1 line refuses).
    vmodule module(home, {});
    corvel_process holder(home, {"--port", module.device(), "--stop", "2", "probe"});
    ASSERT_TRUE(holder.wait_for_stderr("Open Serial:Success")) << "the first corvel did not open the port";
    const RUN second = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(second.status, 2) << second.err;
    EXPECT_TRUE(has(second.err, "The target comport is in use or not existing!")) << second.err;
    holder.terminate();
    holder.wait();
    // Once the holder has gone the port is free again.
    EXPECT_EQ(run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"}).status, 0);
}

TEST(corvel_e2e, a_save_with_a_bad_value_names_the_field_and_sends_nothing)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    json config = read_config(home, {"--port", module.device(), "--baud", "9600", "read"});
    const std::string log_before = module.log();
    struct CASE {
        std::string input;
        const char* said;
    };
    json bad_filter = config;
    bad_filter["filters"][4] = {{"type", 1}, {"acceptance", 0x800}, {"mask", 0}};
    json bad_mode = config;
    bad_mode["conv_mode"] = 6;
    json missing = config;
    missing.erase("id_length");
    const CASE cases[] = {{bad_filter.dump(), "filters[4].acceptance"},
                          {bad_mode.dump(), "conv_mode"},
                          {missing.dump(), "id_length: missing"},
                          {"{ not json", "not valid JSON"}};
    for (const CASE& c : cases) {
        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "save", "-"}, c.input);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << r.err;
    }
    const RUN no_file = run_corvel(home, {"--port", module.device(), "save", (home.path() / "absent.json").string()});
    EXPECT_EQ(no_file.status, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(module.log(), log_before) << "the module received something";
}

TEST(corvel_e2e, a_link_com7_in_the_ports_folder_names_the_module)
{
    temp_home home;
    vmodule module(home, {"--link", "COM7", "--model", "LINKED"});
    ASSERT_FALSE(module.device().empty());
    const json j = read_config(home, {"--port", "COM7", "--baud", "9600", "read"});
    EXPECT_EQ(j["model"], "LINKED");
}

TEST(corvel_e2e, usage_errors_give_exit_status_2)
{
    temp_home home;
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {}, {"bogus"}, {"--baud", "12345", "read"}, {"--stop", "3", "read"}, {"save"}, {"read", "extra"}}) {
        const RUN r = run_corvel(home, args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "usage")) << r.err;
    }
}

}  // namespace
}  // namespace corvel::test
