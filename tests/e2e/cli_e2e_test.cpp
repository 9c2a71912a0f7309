// corvel against the virtual module, both real programs over a real pseudo-terminal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "programs.hpp"

namespace corvel::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
// Runs corvel and parses what it printed; fails the test when that is not JSON.
json read_config(const temp_home& home, const ARGS& args)
{
    const RUN r = run_corvel(home, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Read parameter:success")) << r.err;
    return json::parse(r.out, nullptr, false);
}

// A list of 14 filter entries that keep the module's values.
json unchanged_filters() { return json(std::vector<json>(14, json::object())); }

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
    EXPECT_EQ(j["can_rate"], 250);
    EXPECT_EQ(j["filters"].size(), 14u);
    EXPECT_EQ(j["filters"][2]["type_name"], "Disabled");
}

TEST(corvel_e2e, save_then_read_back_gives_the_saved_configuration)
{
    temp_home home;
    vmodule module(home, {});
    const ARGS line = {"--port", module.device(), "--baud", "9600"};
    json config = read_config(home, with(line, {"read"}));
    ASSERT_TRUE(config.is_object());
    config["can_id"] = "0x18FF50E5";
    config.erase("can_id_hex");
    config["frame_type"] = 4;
    config.erase("frame");
    config["can_rate_code"] = 50;
    config["can_rate"] = 225;
    config["brp"] = 10;
    config["conv_mode"] = 3;
    config.erase("conv_mode_name");
    config["filters"][0] = {{"type", 1}, {"acceptance", 0x123}, {"mask", 0x7FF}};
    config["filters"][13] = {{"type", 2}, {"acceptance", 0x1FFFFFFF}, {"mask", 0}};

    const RUN saved = run_corvel(home, with(line, {"save", "-"}), config.dump());
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_TRUE(has(saved.err, "Save parameter:success")) << saved.err;

    const json back = read_config(home, with(line, {"read"}));
    EXPECT_EQ(back["can_id"], 0x18FF50E5u);
    EXPECT_EQ(back["frame_type"], 4);
    EXPECT_EQ(back["can_rate"], 225);
    EXPECT_EQ(back["brp"], 10);
    EXPECT_EQ(back["conv_mode"], 3);
    EXPECT_EQ(back["filters"][0]["acceptance"], 0x123);
    EXPECT_EQ(back["filters"][13]["type"], 2);
    EXPECT_EQ(back["filters"][13]["acceptance"], 0x1FFFFFFF);
}

TEST(corvel_e2e, a_partial_file_changes_only_what_it_names)
{
    temp_home home;
    vmodule module(home, {});
    const ARGS line = {"--port", module.device(), "--baud", "9600"};
    // Custom timing and a reserved byte first: values the window never shows.
    json custom = {{"can_rate_code", 50}, {"brp", 12}, {"uart_reserved", 0x5A}, {"filters", unchanged_filters()}};
    custom["filters"][6] = {{"type_name", "Extended"}, {"acceptance_hex", "0x1234567"}, {"mask", 5}};
    ASSERT_EQ(run_corvel(home, with(line, {"save", "-"}), custom.dump()).status, 0);
    const json before = read_config(home, with(line, {"read"}));

    const RUN partial = run_corvel(home, with(line, {"save", "-"}), R"({"can_id_hex": "0x555"})");
    ASSERT_EQ(partial.status, 0) << partial.err;
    json expected = before;
    expected["can_id"] = 0x555;
    expected["can_id_hex"] = "0x555";
    EXPECT_EQ(read_config(home, with(line, {"read"})), expected);
    EXPECT_EQ(before["brp"], 12);
    EXPECT_EQ(before["uart_reserved"], 0x5A);
    EXPECT_EQ(before["filters"][6]["acceptance"], 0x1234567);
}

TEST(corvel_e2e, values_outside_the_windows_lists_go_round_unchanged)
{
    temp_home home;
    // Data bits 7 without parity (the window offers 8 or 9) and an identifier offset of 2
    // (the window offers 0), as a module's earlier life may have left them.
    const fs::path state = home.path() / "state.txt";
    std::ofstream(state) << "chunk3=01 01 01 01 02 04 00 00 00 00 00 00 00 00 00 00\n"
                            "chunk5=05 01 07 01 00 00 00 00 00 00 00 00 00 00 00 00\n";
    vmodule module(home, {"--state", state.string(), "--verbose"});
    const ARGS line = {"--port", module.device(), "--baud", "9600"};
    const json first = read_config(home, with(line, {"read"}));
    EXPECT_EQ(first["uart_data_bits"], 7);
    EXPECT_EQ(first["id_offset"], 2);

    const RUN saved = run_corvel(home, with(line, {"save", "-"}), first.dump());
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_FALSE(has(saved.err, "not a value the window offers")) << "nothing changed, nothing to say\n" << saved.err;
    EXPECT_EQ(read_config(home, with(line, {"read"})), first);
    EXPECT_TRUE(has(module.log(), " 23: 68 3a 57 99")) << "the commit went out";
}

TEST(corvel_e2e, restart_and_factory_reset_are_acknowledged_and_reset_restores_the_defaults)
{
    temp_home home;
    vmodule module(home, {});
    const std::string port = module.device();
    const json factory_id = read_config(home, {"--port", port, "--baud", "9600", "read"})["can_id"];
    ASSERT_EQ(run_corvel(home, {"--port", port, "--baud", "9600", "save", "-"}, R"({"can_id": 1365})").status, 0);

    // Asking for 1.5 stop bits: the pseudo-terminal keeps 1, so the module still hears us.
    const RUN restart = run_corvel(home, {"--port", port, "--baud", "9600", "--stop", "1.5", "restart"});
    EXPECT_EQ(restart.status, 0) << restart.err;
    EXPECT_TRUE(has(restart.err, "Restart device:success")) << restart.err;
    EXPECT_TRUE(has(restart.err, "corvel: this platform cannot set 1.5 stop bits on " + port +
                                     "; 1 stop bit is used; the rest of the line is set as given\n"))
        << restart.err;
    EXPECT_EQ(read_config(home, {"--port", port, "--baud", "9600", "read"})["can_id"], 1365);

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
    const RUN r = run_corvel(home, {"probe", "--port", module.device()});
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

TEST(corvel_e2e, replies_among_the_traffic_of_a_busy_line_are_found_every_time)
{
    // A module on a busy CAN bus forwards that traffic to its serial side: its replies come
    // among other bytes, and the line falls quiet rarely or never.
    struct CASE {
        const char* what;
        ARGS options;
    };
    const CASE cases[] = {
        {"text without end", {"--flood"}},
        {"a CAN message every 25 ms", {"--noise", "CAN 18FF50E5 [8] 01 02 03 04 05 06 07 08\r\n", "--noise-every-ms", "25"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        temp_home home;
        vmodule module(home, c.options);
        int succeeded = 0;
        std::string failures;
        for (int i = 0; i < 10; ++i) {
            const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
            if (r.status == 0 && json::parse(r.out, nullptr, false)["model"] == "CVL-CAN232")
                ++succeeded;
            else
                failures += r.err;
        }
        EXPECT_EQ(succeeded, 10) << failures;
    }

    // A reply that does not come on a busy line: the traffic of the second it waited reaches
    // the console, and the failure says what the line carried and what to do.
    temp_home home;
    vmodule module(home, {"--flood", "--drop-reply", "3"});
    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "\nreceived: ")) << r.err;
    EXPECT_TRUE(has(r.err, "Read parameter:failure\ncorvel: the line also carried ")) << r.err;
    EXPECT_TRUE(has(r.err, " bytes that were no frame of the module (traffic it forwards from a busy CAN bus, or "
                           "noise), and a reply may have been lost among them: run it again with --retries 3, or stop "
                           "that traffic while configuring\n"))
        << r.err;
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

TEST(corvel_e2e, retries_run_a_failed_read_or_probe_again_from_the_start)
{
    temp_home home;
    // Request 5 of the first read goes unanswered; the second read's requests are 6 to 24.
    vmodule module(home, {"--drop-reply", "5"});
    const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "--retries", "1", "read"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.err, "Read parameter:failure\ncorvel: reading again (retry 1 of 1)")) << r.err;
    EXPECT_EQ(json::parse(r.out, nullptr, false)["model"], "CVL-CAN232");

    // The first probe at 9600 goes unanswered, so the first round of 16 rates fails.
    vmodule deaf_once(home, {"--drop-reply", "1"});
    const RUN p = run_corvel(home, {"--port", deaf_once.device(), "--retries=1", "probe"});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(has(p.err, "Probe failure!\ncorvel: probing again (retry 1 of 1)")) << p.err;
    EXPECT_EQ(json::parse(p.out, nullptr, false)["rate"], 9600);
}

TEST(corvel_e2e, a_lost_acknowledgement_says_what_the_module_may_have_done)
{
    struct CASE {
        std::vector<std::string> module_options;
        ARGS command;
        std::string input;
        const char* said;
    };
    // A save is 19 reads, 17 chunk writes, then the commit: request 37.
    const CASE cases[] = {
        {{"--drop-reply", "37"}, {"save", "-"}, R"({"can_id": 7})",
         "the module did not acknowledge the commit: it may have applied the new configuration all the same. "
         "Read it back to be sure: corvel --port "},
        {{"--drop-reply", "25"}, {"save", "-"}, R"({"can_id": 7})",
         "the module did not acknowledge the write of chunk 8; the commit was not sent."},
        {{"--drop-reply", "1"}, {"restart"}, "",
         "the module did not acknowledge the restart: it may have carried it out all the same."},
    };
    for (const CASE& c : cases) {
        temp_home home;
        vmodule module(home, c.module_options);
        const RUN r = run_corvel(home, with({"--port", module.device(), "--baud", "9600"}, c.command), c.input);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << r.err;
    }
}

TEST(corvel_e2e, open_failures_name_the_real_cause_after_the_usual_line)
{
    temp_home home;
    const fs::path plain = home.path() / "plain-file";
    std::ofstream(plain) << "x";
    struct CASE {
        std::string port;
        std::string said;
    };
    const CASE cases[] = {
        {"/dev/corvel-no-such-port", "corvel: /dev/corvel-no-such-port does not exist: no adapter is plugged in"},
        {"COM200", "corvel: COM200 names no device: COM1 to COM96 stand for"},
        {home.path().string(), "corvel: " + home.path().string() + " is a directory, not a serial device"},
        {plain.string(), "corvel: " + plain.string() + " is a regular file, not a serial device"},
        {"/dev/null", "corvel: /dev/null is a character device but no terminal, not a serial device"},
    };
    for (const CASE& c : cases) {
        const RUN r = run_corvel(home, {"--port", c.port, "--baud", "9600", "read"});
        EXPECT_EQ(r.status, 2) << c.port << "\n" << r.err;
        EXPECT_EQ(r.err.rfind("The target comport is in use or not existing!\n", 0), 0u) << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << r.err;
    }
}

TEST(corvel_e2e, a_port_in_use_names_the_program_that_holds_it)
{
    temp_home home;
    // A first corvel holds the port while it probes a module that never answers it (it asks
    // for 2 stop bits, which the pseudo-terminal keeps and the module's 8N1 line refuses).
    vmodule module(home, {});
    corvel_process holder(home, {"--port", module.device(), "--stop", "2", "probe"});
    ASSERT_TRUE(holder.wait_for_stderr("Open Serial:Success")) << "the first corvel did not open the port";
    const RUN second = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(second.status, 2) << second.err;
    EXPECT_TRUE(has(second.err, "The target comport is in use or not existing!")) << second.err;
    EXPECT_TRUE(has(second.err, " is in use by another program: process " + std::to_string(holder.pid()) +
                                    " (corvel) holds its lock file "))
        << second.err;
    // Stopped by a signal, the holder closes the port and says so in its exit status.
    holder.terminate();
    const RUN held = holder.wait();
    EXPECT_EQ(held.status, 128 + SIGTERM) << held.err;
    EXPECT_TRUE(has(held.err, "corvel: stopped by SIGTERM")) << held.err;
    EXPECT_EQ(run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"}).status, 0);
}

TEST(corvel_e2e, ctrl_c_ends_a_command_and_frees_the_port)
{
    temp_home home;
    vmodule module(home, {"--reply-delay-ms", "150"});
    corvel_process reader(home, {"--port", module.device(), "--baud", "9600", "read"});
    ASSERT_TRUE(reader.wait_for_stderr("Open Serial:Success"));
    reader.send_signal(SIGINT);
    const RUN r = reader.wait();
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_TRUE(has(r.err, "corvel: stopped by SIGINT")) << r.err;
    EXPECT_TRUE(r.out.empty());
    const RUN again = run_corvel(home, {"--port", module.device(), "--baud", "9600", "read"});
    EXPECT_EQ(again.status, 0) << again.err;

    // A save stopped among its writes says that nothing was committed. Its read is requests
    // 1 to 19; request 22 writes chunk 5.
    vmodule logged(home, {"--reply-delay-ms", "150", "--verbose"});
    corvel_process saver(home, {"--port", logged.device(), "--baud", "9600", "save", "-"}, R"({"can_id": 7})");
    ASSERT_TRUE(logged.wait_for_log("rx #22 23: 68 3a 57")) << logged.log();
    saver.send_signal(SIGINT);
    const RUN stopped = saver.wait();
    EXPECT_EQ(stopped.status, 128 + SIGINT) << stopped.err;
    EXPECT_TRUE(has(stopped.err, "corvel: stopped before the module acknowledged the write of chunk ")) << stopped.err;
    EXPECT_TRUE(has(stopped.err, "; the commit was not sent.")) << stopped.err;
}

// Files and streams that once crashed corvel, hung it or ran it out of memory: each is
// refused with its reason and exit status 2 before anything reaches the module.
TEST(corvel_e2e, a_save_refuses_what_is_no_configuration_file_and_sends_nothing)
{
    temp_home home;
    vmodule module(home, {"--verbose"});
    ASSERT_EQ(run_corvel(home, {"--port", module.device(), "--baud", "9600", "probe"}).status, 0);
    const std::string log_before = module.log();

    const fs::path big = home.path() / "big.json";
    std::ofstream(big) << std::string(1024 * 1024 + 1, ' ');
    struct CASE {
        std::string file;
        STREAMS streams;
        std::string said;
    };
    const std::string source_dir = home.path().string();
    const CASE cases[] = {
        {source_dir, {}, source_dir + ": is a directory, not a regular file or a pipe; nothing was sent"},
        {"/dev/zero", {}, "/dev/zero: is a character device, not a regular file or a pipe; nothing was sent"},
        {"-", {"", "/dev/zero", ""},
         "standard input: is a character device, not a regular file or a pipe; nothing was sent"},
        {big.string(), {},
         big.string() + ": is 1048577 bytes, more than the 1 MiB (1048576 bytes) a configuration file may hold"},
        {(home.path() / "absent.json").string(), {}, "absent.json: no such file; nothing was sent"},
        {"-", {R"({"can_idd": 5})", "", ""},
         "standard input: can_idd: not a configuration field (did you mean can_id?); nothing was sent"},
        {"-", {R"({"uart_rate_code": 5, "uart_rate": 115200})", "", ""},
         "standard input: uart_rate_code 5 and uart_rate 115200 disagree"},
        {"-", {"{ not json", "", ""}, "standard input: not valid JSON"},
        {"-", {R"({"conv_mode": 256})", "", ""}, "conv_mode: 256 does not fit the field (largest 255)"},
    };
    for (const CASE& c : cases) {
        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", "save", c.file}, c.streams);
        EXPECT_EQ(r.status, 2) << c.file << "\n" << r.err;
        EXPECT_TRUE(has(r.err, c.said)) << r.err;
    }

    // A pipe that never ends is read up to the limit only.
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    std::thread writer([fd = pipe_fds[1]] {
        ::signal(SIGPIPE, SIG_IGN);
        const std::string piece(64 * 1024, ' ');
        while (::write(fd, piece.data(), piece.size()) > 0) {
        }
        ::close(fd);
    });
    const RUN endless = run_corvel(home, {"--port", module.device(), "save", "-"},
                                   STREAMS{"", "/proc/self/fd/" + std::to_string(pipe_fds[0]), ""});
    ::close(pipe_fds[0]);
    writer.join();
    EXPECT_EQ(endless.status, 2) << endless.err;
    EXPECT_TRUE(has(endless.err, "standard input: holds more than the 1 MiB (1048576 bytes) a configuration file "
                                 "may hold; nothing was sent"))
        << endless.err;

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(module.log(), log_before) << "the module received something";
}

TEST(corvel_e2e, output_that_cannot_be_written_is_an_error)
{
    temp_home home;
    vmodule module(home, {});
    for (const char* command : {"read", "probe"}) {
        const RUN r = run_corvel(home, {"--port", module.device(), "--baud", "9600", command},
                                 STREAMS{"", "", "/dev/full"});
        EXPECT_EQ(r.status, 2) << command << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "corvel: standard output: No space left on device; the output is lost")) << r.err;
    }
    const RUN help = run_corvel(home, {"--help"}, STREAMS{"", "", "/dev/full"});
    EXPECT_EQ(help.status, 2);
    EXPECT_TRUE(has(help.err, "standard output")) << help.err;
}

TEST(corvel_e2e, verbose_shows_every_frame_and_quiet_only_failures)
{
    temp_home home;
    vmodule module(home, {});
    const ARGS line = {"--port=" + module.device(), "--baud=9600"};
    const RUN verbose = run_corvel(home, with(line, {"restart", "--verbose"}));
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_TRUE(has(verbose.err, " ms] sent W 0x18: restart: 68 3A 57 18 00 00")) << verbose.err;
    EXPECT_TRUE(has(verbose.err, " ms] received Z 0x18: restart acknowledged: 68 3A 5A 18")) << verbose.err;
    EXPECT_TRUE(has(verbose.err, " ms] line 9600 bit/s, 8 data bits, no parity, 1 stop bit")) << verbose.err;

    const RUN quiet = run_corvel(home, with(line, {"--quiet", "read"}));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(json::parse(quiet.out, nullptr, false).is_object());

    vmodule deaf(home, {"--drop-reply", "1"});
    const RUN failed = run_corvel(home, {"--port", deaf.device(), "--baud", "9600", "--quiet", "read"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "Read parameter:failure\n");
}

TEST(corvel_e2e, a_link_in_the_ports_folder_names_the_module)
{
    for (const bool own_folder : {false, true}) {
        SCOPED_TRACE(own_folder ? "CORVEL_PORTS_DIR" : "XDG_CONFIG_HOME");
        temp_home home;
        if (own_folder)
            home.set_variable("CORVEL_PORTS_DIR", (home.path() / "throwaway-ports").string());
        vmodule module(home, {"--link", "COM7", "--model", "LINKED"});
        ASSERT_FALSE(module.device().empty()) << module.log();
        const fs::path link = own_folder ? home.path() / "throwaway-ports/COM7" : home.path() / "velmora/ports/COM7";
        EXPECT_TRUE(fs::is_symlink(link));
        const json j = read_config(home, {"--port", "com7", "--baud", "9600", "read"});
        EXPECT_EQ(j["model"], "LINKED");
    }
}

TEST(corvel_e2e, usage_errors_give_exit_status_2_and_help_and_version_0)
{
    temp_home home;
    for (const ARGS& args : std::vector<ARGS>{
             {}, {"bogus"}, {"--baud", "12345", "read"}, {"--stop", "3", "read"}, {"save"}, {"read", "extra"},
             {"--colour", "read"}}) {
        const RUN r = run_corvel(home, args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "Try 'corvel --help' for more information.")) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    const RUN help = run_corvel(home, {"read", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.out, "usage: corvel [OPTION]... COMMAND [FILE]")) << help.out;
    const RUN version = run_corvel(home, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvel (Corvel_cfg) V1.15\n");
}

// --- A module's identity in any bytes ----------------------------------------------------------

// The module chose the bytes of its model and firmware version: read, probe and diff print them
// as the window shows them (GBK), with the bytes beside the text where it cannot give them
// back, and never end in a library's complaint.
TEST(corvel_e2e, an_identity_in_any_bytes_is_printed_and_kept_whole)
{
    const std::string lost = "\xEF\xBF\xBD";  // U+FFFD
    struct CASE {
        const char* model_option;  // as the virtual module takes it
        const char* fw_option;
        std::string model;
        const char* model_hex;  // nullptr: none
        std::string fw_version;
        const char* fw_version_hex;
    } cases[] = {
        {"CAN\\xD7\\xAA\\xBB\\xBB\\xC6\\xF7", "V1.5", "CAN转换器", nullptr, "V1.5", nullptr},
        {"\\xFF\\xFE", "\\xFFV", lost + lost, "fffe", lost + "V", "ff56"},
        {"CVL\\xD7\\xAA\\xFF", "V\\xA1", "CVL转" + lost, "43564cd7aaff", "V" + lost, "56a1"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.model_option);
        temp_home home;
        vmodule module(home, {"--model", c.model_option, "--fw-version", c.fw_option, "--link", "COM21"});
        ASSERT_FALSE(module.device().empty()) << module.log();
        const ARGS line = {"--port", "COM21", "--baud", "9600"};
        const RUN read = run_corvel(home, with(line, {"read"}));
        ASSERT_EQ(read.status, 0) << read.err;
        const json j = json::parse(read.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << read.out;
        EXPECT_EQ(j["model"], c.model);
        EXPECT_EQ(j.contains("model_hex"), c.model_hex != nullptr) << read.out;
        if (c.model_hex != nullptr) {
            EXPECT_EQ(j["model_hex"], c.model_hex);
        }
        EXPECT_EQ(j["fw_version"], c.fw_version);
        if (c.fw_version_hex != nullptr) {
            EXPECT_EQ(j["fw_version_hex"], c.fw_version_hex);
        }
        EXPECT_FALSE(has(read.err, "json.exception")) << read.err;

        // The profile read compares equal to its module, the identity included.
        const RUN diff = run_corvel(home, with(line, {"diff", "-"}), read.out);
        EXPECT_EQ(diff.status, 0) << diff.err;
        EXPECT_FALSE(has(diff.err, "in the file and")) << diff.err;

        const RUN probe = run_corvel(home, {"--port", "COM21", "--json", "probe"});
        ASSERT_EQ(probe.status, 0) << probe.err;
        const json p = json::parse(probe.out, nullptr, false);
        EXPECT_EQ(p["data"]["model"], c.model) << probe.out;
        EXPECT_EQ(p["data"].contains("model_hex"), c.model_hex != nullptr) << probe.out;

        // Two ports, one of them this module: the run's one JSON object holds it.
        vmodule plain(home, {"--link", "COM22"});
        const RUN both = run_corvel(home, {"--port", "COM21,COM22", "--baud", "9600", "read"});
        EXPECT_EQ(both.status, 0) << both.err;
        EXPECT_EQ(json::parse(both.out, nullptr, false)["COM21"]["model"], c.model) << both.out;
    }
}

// --- --json: one object, whatever happened -------------------------------------------------------

TEST(corvel_e2e, json_says_every_outcome_with_its_status_reason_and_text)
{
    temp_home home;
    vmodule module(home, {"--link", "COM7"});
    vmodule elsewhere(home, {"--link", "COM8", "--baud", "19200"});  // silent to a tool at 9600
    const std::string image = (home.path() / "absent.bin").string();
    struct CASE {
        ARGS args;
        std::string input;
        int status;
        const char* reason;
        const char* said;
    } cases[] = {
        {{"--json", "--baud", "12345", "read"}, "", 2, "bad_option", "--baud takes AUTO or one of"},
        {{"read", "--json", "--colour"}, "", 2, "bad_option", "unknown option --colour"},
        {{"--json", "--port", "COM7", "save", "-"}, "{ not json", 2, "file_refused", "standard input: not valid JSON"},
        {{"--json", "--port", "COM7", "upgrade", image}, "", 2, "image_refused", "absent.bin: no such file"},
        {{"--json", "--port", "COM99", "read"}, "", 2, "port_error", "COM99"},
        {{"--json", "--port", "COM8", "--baud", "9600", "restart"}, "", 1, "no_answer", "Restart device:failure"},
        {{"--json", "--port", "COM7", "--port", module.device(), "read"}, "", 2, "bad_option", "are the same device"},
        {{"--json", "--port", "COM7", "--baud", "9600", "restart"}, "", 0, "done", "Restart device:success"},
    };
    for (const CASE& c : cases) {
        const RUN r = run_corvel(home, c.args, c.input);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args) << "\n" << r.err;
        const json j = json::parse(r.out, nullptr, false);
        ASSERT_TRUE(j.is_object()) << ::testing::PrintToString(c.args) << "\n" << r.out;
        EXPECT_EQ(j["exit_status"], c.status) << r.out;
        EXPECT_EQ(j["reason"], c.reason) << r.out;
        EXPECT_TRUE(j["status"].is_string()) << r.out;
        EXPECT_TRUE(has(j.value("text", ""), c.said)) << r.out;
    }
    // A probe that finds no module at any rate.
    const RUN none = run_corvel(home, {"--json", "--port", "COM8", "--stop", "2", "probe"});
    const json j = json::parse(none.out, nullptr, false);
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_EQ(j["reason"], "no_module") << none.out;
}

// --- A slow module, a port that comes back ------------------------------------------------------

TEST(corvel_e2e, a_module_that_answers_after_a_second_is_heard_with_a_longer_timeout)
{
    temp_home home;
    vmodule slow(home, {"--reply-delay-ms", "1100"});
    const ARGS line = {"--port", slow.device(), "--baud", "9600"};
    const RUN usual = run_corvel(home, with(line, {"restart"}));
    EXPECT_EQ(usual.status, 1) << "the usual second is too short\n" << usual.err;
    const RUN patient = run_corvel(home, with(line, {"--timeout", "2", "restart"}));
    EXPECT_EQ(patient.status, 0) << patient.err;
    EXPECT_TRUE(has(patient.err, "Restart device:success")) << patient.err;
    // AUTO waits as long at each rate: found at 115200, its first.
    vmodule fast_but_slow(home, {"--baud", "115200", "--reply-delay-ms", "1100"});
    const RUN probe = run_corvel(home, {"--port", fast_but_slow.device(), "--timeout", "1.5", "probe"});
    EXPECT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(json::parse(probe.out, nullptr, false)["rate"], 115200) << probe.out;
}

TEST(corvel_e2e, retries_wait_for_a_port_that_vanished_to_come_back)
{
    temp_home home;
    // At 1200 bit/s a read takes about 8 s; the adapter goes away 2 s after the start and comes
    // back a second later under a new device, which its link COM21 names again.
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "--retries 1" : "no retries");
        vmodule module(home, {"--link", "COM21", "--baud", "1200", "--vanish-after", "2", "--return-after", "1"});
        ASSERT_FALSE(module.device().empty());
        ARGS args = {"--port", "COM21", "--baud", "1200", "--json", "read"};
        if (retry)
            args.insert(args.end(), {"--retries", "1"});
        const RUN r = run_corvel(home, args);
        const json j = json::parse(r.out, nullptr, false);
        if (!retry) {
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(j["reason"], "port_lost") << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(has(r.err, "corvel: COM21 has gone; waiting up to 30 s for it to come back (retry 1 of 1)")) << r.err;
        EXPECT_TRUE(has(r.err, "corvel: COM21 is back")) << r.err;
        EXPECT_EQ(j["data"]["model"], "CVL-CAN232") << r.out;
        EXPECT_EQ(j["reason"], "done") << r.out;
    }
}

}  // namespace
}  // namespace corvel::test
