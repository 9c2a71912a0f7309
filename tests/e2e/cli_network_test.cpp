// corvel through a real ser2net on 127.0.0.1 with the virtual module's pseudo-terminal behind
// it: the doctor's findings about network ports, AUTO, the configuration commands and the
// firmware upgrade through RFC 2217, what raw TCP cannot do, a server that stops mid-command,
// bytes 0xFF in the frames, and a fleet of network and local ports at once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programs.hpp"
#include "ser2net_server.hpp"

namespace corvel::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
// The virtual module with the given options behind its own ser2net (whose device opens at
// `line` for every client: what raw TCP runs at).
struct behind_ser2net {
    behind_ser2net(const temp_home& home, std::vector<std::string> options, const std::string& line = "9600n81")
    {
        options.push_back("--verbose");
        module = std::make_unique<vmodule>(home, options);
        if (!module->device().empty())
            server = std::make_unique<ser2net_server>(home, module->device(), line);
    }
    bool ready() const { return server && server->running(); }
    std::string problem() const
    {
        return !module || module->device().empty() ? "the virtual module did not start" : server->problem();
    }
    std::string rfc2217() const { return server->rfc2217_name(); }
    std::string raw() const { return server->raw_name(); }

    std::unique_ptr<vmodule> module;
    std::unique_ptr<ser2net_server> server;
};

// A client of 127.0.0.1:port that holds the server's port while it lives.
class holding_client {
public:
    explicit holding_client(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~holding_client()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    holding_client(const holding_client&) = delete;
    holding_client& operator=(const holding_client&) = delete;
    bool connected() const { return connected_; }

private:
    int fd_;
    bool connected_ = false;
};

std::vector<std::uint8_t> read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the module's log says it received as frames (its "rx #K" lines).
bool module_heard_frames(const vmodule& module) { return has(module.log(), "rx #"); }

// --- The doctor ---------------------------------------------------------------------------

TEST(corvel_network, the_doctor_names_each_network_fault_with_its_next_step)
{
    // Every run meets a server of its own: ser2net lets a device go only a moment after its
    // client has gone, and a run right after another could find it still held.
    using names = std::function<std::string(const behind_ser2net&)>;
    const std::string nobody = "rfc2217://127.0.0.1:" + std::to_string(free_local_port());
    struct CASE {
        const char* what;
        names port;
        ARGS options;
        bool hold;  // another client holds the device meanwhile
        const char* finding;
        int status;
        names says;
    };
    const CASE cases[] = {
        {"ready", [](const behind_ser2net& b) { return b.rfc2217(); }, {}, false, "no_problem", 0,
         [](const behind_ser2net& b) { return b.rfc2217() + " is ready: nothing stands in the way of opening it."; }},
        {"refused", [&](const behind_ser2net&) { return nobody; }, {}, false, "connection_refused", 2,
         [&](const behind_ser2net&) {
             return "connection refused: nothing listens on port " + nobody.substr(nobody.rfind(':') + 1) +
                    " of 127.0.0.1. Check that the serial device server runs and the port number is right.";
         }},
        {"unknown host", [](const behind_ser2net&) { return std::string("tcp://no-such-host.invalid:7003"); }, {},
         false, "resolve_failed", 2,
         [](const behind_ser2net&) {
             return std::string("the host name no-such-host.invalid cannot be resolved. Check the name, or use the "
                                "server's IP address.");
         }},
        {"held", [](const behind_ser2net& b) { return b.rfc2217(); }, {}, true, "held_by_another_client", 2,
         [](const behind_ser2net&) {
             return std::string("the server closed the connection at once (it said \"Port's device already in "
                                "use\"): another client probably holds the port. Let it go there, or wait until it "
                                "does, and try again.");
         }},
        {"no RFC 2217, through a COMn", [](const behind_ser2net&) { return std::string("COM40"); }, {}, false,
         "no_rfc2217", 0,
         [](const behind_ser2net& b) {
             return "COM40 (" + b.server->telnet_name() +
                    "): the server speaks telnet but refused the COM port option of RFC 2217";
         }},
        {"raw TCP named as RFC 2217", [](const behind_ser2net& b) { return b.server->raw_as_rfc2217_name(); }, {},
         false, "no_telnet", 0,
         [](const behind_ser2net&) {
             return std::string("the server answers no telnet: this port is raw TCP, and the line's format is the "
                                "server's. Name it tcp://HOST:PORT");
         }},
        {"raw TCP", [](const behind_ser2net& b) { return b.raw(); }, {}, false, "raw_tcp", 0,
         [](const behind_ser2net&) {
             return std::string("raw TCP: the line's format is the server's. The tool can neither set nor learn "
                                "the rate");
         }},
        // ser2net does not acknowledge one and a half stop bits.
        {"not acknowledged", [](const behind_ser2net& b) { return b.rfc2217(); }, {"--baud", "9600", "--stop", "1.5"},
         false, "rate_not_acknowledged", 0,
         [](const behind_ser2net&) { return std::string("the server did not acknowledge 1.5 stop bits"); }},
    };
    for (const CASE& c : cases) {
        for (const bool as_json : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (as_json ? " (json)" : ""));
            temp_home home;
            behind_ser2net bench(home, {"--baud", "9600"});
            ASSERT_TRUE(bench.ready()) << bench.problem();
            fs::create_directories(home.path() / "velmora" / "ports");
            fs::create_symlink(bench.server->telnet_name(), home.path() / "velmora" / "ports" / "COM40");
            std::unique_ptr<holding_client> holder;
            if (c.hold) {
                holder = std::make_unique<holding_client>(bench.server->raw_port());
                ASSERT_TRUE(holder->connected());
            }
            ARGS args = c.options;
            args.insert(args.end(), {"--port", c.port(bench), "doctor"});
            if (as_json)
                args.insert(args.begin(), "--json");
            const RUN run = run_corvel(home, args);
            if (as_json) {
                const json result = json::parse(run.out, nullptr, false);
                ASSERT_FALSE(result.is_discarded()) << run.out;
                EXPECT_EQ(result["exit_status"], c.status);
                EXPECT_EQ(result["data"][0]["findings"][0]["finding"], c.finding) << run.out;
            } else {
                EXPECT_EQ(run.status, c.status) << run.out << run.err;
                EXPECT_TRUE(has(run.out, c.says(bench))) << run.out;
            }
            EXPECT_FALSE(module_heard_frames(*bench.module)) << "the doctor sends nothing to the module";
        }
    }
}

TEST(corvel_network, the_doctor_without_a_port_looks_at_the_network_ports_the_ports_folder_names)
{
    temp_home home;
    behind_ser2net bench(home, {"--baud", "9600"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    fs::create_directories(home.path() / "velmora" / "ports");
    fs::create_symlink(bench.rfc2217(), home.path() / "velmora" / "ports" / "COM40");
    fs::create_symlink(bench.raw(), home.path() / "velmora" / "ports" / "COM41");
    const RUN run = run_corvel(home, {"doctor"});
    const std::string port = std::to_string(bench.server->rfc2217_port());
    EXPECT_TRUE(has(run.out, "COM40  rfc2217 \xC2\xB7 127.0.0.1:" + port + "\n    COM40 (" + bench.rfc2217() +
                                 ") is ready"))
        << run.out;
    EXPECT_TRUE(has(run.out, "COM41  tcp \xC2\xB7 127.0.0.1:" + std::to_string(bench.server->raw_port()) +
                                 "\n    COM41 (" + bench.raw() + "): raw TCP"))
        << run.out;
}

// --- Through RFC 2217 -----------------------------------------------------------------------

TEST(corvel_network, auto_finds_modules_at_1200_and_115200_through_rfc2217)
{
    for (const int rate : {1200, 115200}) {
        SCOPED_TRACE(rate);
        temp_home home;
        behind_ser2net bench(home, {"--baud", std::to_string(rate)});
        ASSERT_TRUE(bench.ready()) << bench.problem();
        const RUN probe = run_corvel(home, {"--port", bench.rfc2217(), "--remember", "probe"});
        ASSERT_EQ(probe.status, 0) << probe.err;
        EXPECT_EQ(json::parse(probe.out)["rate"], rate) << probe.out;
        EXPECT_TRUE(has(probe.err, "Communication success,current baudrate:" + std::to_string(rate))) << probe.err;
        // Remembered under the network port's name: the next probe tries it first.
        const RUN again = run_corvel(home, {"--port", bench.rfc2217(), "--remember", "probe"});
        EXPECT_TRUE(has(again.err, "Probing, try baudrate:" + std::to_string(rate) + "\nCommunication success"))
            << again.err;
    }
}

TEST(corvel_network, read_save_verify_diff_and_restart_through_rfc2217)
{
    temp_home home;
    behind_ser2net bench(home, {"--baud", "19200"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    const std::string port = bench.rfc2217();
    const RUN read = run_corvel(home, {"--port", port, "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    json config = json::parse(read.out);
    EXPECT_EQ(config["model"], "CVL-CAN232");
    const fs::path file = home.path() / "site.json";
    config["can_id"] = config.value("can_id", 0) == 0x123 ? 0x124 : 0x123;
    config.erase("can_id_hex");
    std::ofstream(file) << config.dump(2);

    const RUN differs = run_corvel(home, {"--port", port, "--baud", "19200", "diff", file.string()});
    EXPECT_EQ(differs.status, 1) << differs.out << differs.err;
    const RUN save = run_corvel(home, {"--port", port, "save", file.string(), "--verify"});
    EXPECT_EQ(save.status, 0) << save.err;
    const RUN same = run_corvel(home, {"--port", port, "diff", file.string()});
    EXPECT_EQ(same.status, 0) << same.out << same.err;
    const RUN restart = run_corvel(home, {"--port", port, "restart"});
    EXPECT_EQ(restart.status, 0) << restart.err;
}

TEST(corvel_network, the_firmware_upgrade_through_rfc2217_gives_the_module_the_image)
{
    temp_home home;
    const fs::path received = home.path() / "received.bin";
    const fs::path image = home.path() / "fw.bin";
    behind_ser2net bench(home, {"--baud", "9600", "--image-out", received.string()});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    {
        vmodule maker(home, {"--make-image", image.string(), "--image-size", "20000"});
    }
    ASSERT_TRUE(fs::exists(image));
    const RUN upgrade = run_corvel(home, {"--port", bench.rfc2217(), "upgrade", image.string()});
    EXPECT_EQ(upgrade.status, 0) << upgrade.err;
    std::vector<std::uint8_t> expected = read_bytes(image);
    expected.resize((expected.size() / 128 + 1) * 128, 0xFF);
    EXPECT_EQ(read_bytes(received), expected);
    // The module is back at its rate, and AUTO finds it there.
    const RUN probe = run_corvel(home, {"--port", bench.rfc2217(), "probe"});
    EXPECT_EQ(json::parse(probe.out, nullptr, false).value("rate", 0), 9600) << probe.out << probe.err;
}

// --- Raw TCP ----------------------------------------------------------------------------------

TEST(corvel_network, raw_tcp_claims_no_rate_refuses_the_upgrade_and_reads_at_the_server_s_line)
{
    temp_home home;
    behind_ser2net bench(home, {"--baud", "4800"}, "4800n81");
    ASSERT_TRUE(bench.ready()) << bench.problem();
    const RUN probe = run_corvel(home, {"--port", bench.raw(), "--remember", "probe"});
    EXPECT_EQ(probe.status, 0) << probe.err;
    const json found = json::parse(probe.out, nullptr, false);
    EXPECT_FALSE(found.contains("rate") && found["rate"].is_number_integer() && found["rate"] != 0) << probe.out;
    EXPECT_TRUE(has(probe.err, "Probing at the server's line")) << probe.err;
    EXPECT_FALSE(has(probe.err, "try baudrate")) << "one probe, at the server's line: " << probe.err;
    const std::vector<std::uint8_t> settings = read_bytes(home.path() / "velmora" / "Quenby.ini");
    EXPECT_FALSE(has(std::string(settings.begin(), settings.end()), bench.raw()))
        << "nothing remembered for a line the tool does not set";

    const RUN read = run_corvel(home, {"--port", bench.raw(), "read"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(json::parse(read.out, nullptr, false).value("model", ""), "CVL-CAN232") << read.out;

    const std::string heard_before = bench.module->log();
    const fs::path image = home.path() / "fw.bin";
    {
        vmodule maker(home, {"--make-image", image.string()});
    }
    const RUN upgrade = run_corvel(home, {"--port", bench.raw(), "upgrade", image.string()});
    EXPECT_EQ(upgrade.status, 2) << upgrade.err;
    EXPECT_TRUE(has(upgrade.err, "The firmware cannot be upgraded through this port")) << upgrade.err;
    EXPECT_TRUE(has(upgrade.err, "Nothing was sent.")) << upgrade.err;
    EXPECT_EQ(bench.module->log(), heard_before) << "the module heard nothing of the refused upgrade";
}

// --- A server that stops --------------------------------------------------------------------

TEST(corvel_network, a_server_stopped_mid_read_or_mid_upgrade_claims_nothing_and_says_how_to_go_on)
{
    {
        SCOPED_TRACE("read");
        temp_home home;
        behind_ser2net bench(home, {"--baud", "9600", "--reply-delay-ms", "300"});
        ASSERT_TRUE(bench.ready()) << bench.problem();
        corvel_process read(home, {"--port", bench.rfc2217(), "--baud", "9600", "read"});
        ASSERT_TRUE(bench.module->wait_for_log("rx #3")) << bench.module->log();
        bench.server->stop();
        const RUN ended = read.wait();
        EXPECT_NE(ended.status, 0) << ended.err;
        EXPECT_TRUE(ended.out.empty()) << "no configuration claimed: " << ended.out;
        EXPECT_TRUE(has(ended.err, bench.rfc2217() + ": the server closed the connection")) << ended.err;
    }
    {
        SCOPED_TRACE("upgrade");
        temp_home home;
        const fs::path received = home.path() / "received.bin";
        behind_ser2net bench(home, {"--baud", "9600", "--image-out", received.string()});
        ASSERT_TRUE(bench.ready()) << bench.problem();
        const fs::path image = home.path() / "fw.bin";
        {
            vmodule maker(home, {"--make-image", image.string(), "--image-size", "60000"});
        }
        corvel_process upgrade(home, {"--port", bench.rfc2217(), "upgrade", image.string()});
        // Request 6 is block 3: the module is in upgrade mode.
        ASSERT_TRUE(bench.module->wait_for_log("rx #6 ")) << bench.module->log();
        bench.server->stop();
        const RUN ended = upgrade.wait();
        EXPECT_NE(ended.status, 0) << ended.err;
        EXPECT_FALSE(has(ended.err, "Upgrade success")) << ended.err;
        EXPECT_TRUE(has(ended.err, "corvel --port " + bench.rfc2217() + " --baud 115200 upgrade " + image.string()))
            << ended.err;
        EXPECT_FALSE(fs::exists(received));
    }
}

// --- Bytes 0xFF -----------------------------------------------------------------------------

TEST(corvel_network, bytes_0xff_in_every_field_go_through_whole)
{
    temp_home home;
    behind_ser2net bench(home, {"--baud", "115200", "--serial", "ffffffffffff", "--model", "\\xFF\\xFFCAN\\xFF",
                                "--fw-version", "\\xFF\\xFF\\xFF\\xFF"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    const RUN read = run_corvel(home, {"--port", bench.rfc2217(), "--baud", "115200", "read"});
    ASSERT_EQ(read.status, 0) << read.err;
    const json config = json::parse(read.out);
    EXPECT_EQ(config["serial_no"], "ffffffffffff");
    const RUN local = run_corvel(home, {"--port", bench.module->device(), "--baud", "115200", "read"});
    bench.server->stop();
    ASSERT_EQ(local.status, 0) << local.err;
    EXPECT_EQ(json::parse(local.out), config) << "the same bytes as on the local line";
    // An extended identifier with every bit set (1F FF FF FF in the frame) goes to the module
    // and back.
    json all_ff = config;
    all_ff["frame_type"] = 4;
    all_ff["can_id"] = 0x1FFFFFFF;
    all_ff.erase("frame");
    all_ff.erase("can_id_hex");
    const fs::path file = home.path() / "ff.json";
    std::ofstream(file) << all_ff.dump();
    ser2net_server again(home, bench.module->device());
    ASSERT_TRUE(again.running()) << again.problem();
    const RUN save = run_corvel(home, {"--port", again.rfc2217_name(), "--baud", "115200", "save", file.string(),
                                       "--verify"});
    EXPECT_EQ(save.status, 0) << save.err;
    const RUN back = run_corvel(home, {"--port", again.rfc2217_name(), "--baud", "115200", "read"});
    EXPECT_EQ(json::parse(back.out, nullptr, false).value("can_id", 0), 0x1FFFFFFF) << back.out << back.err;
}

// --- A fleet ----------------------------------------------------------------------------------

TEST(corvel_network, a_fleet_of_three_network_ports_and_a_local_one_reads_together)
{
    temp_home home;
    behind_ser2net a(home, {"--baud", "9600", "--model", "CAB1"});
    behind_ser2net b(home, {"--baud", "1200", "--model", "CAB2"});
    behind_ser2net c(home, {"--baud", "115200", "--model", "CAB3"});
    ASSERT_TRUE(a.ready() && b.ready() && c.ready()) << a.problem() << b.problem() << c.problem();
    vmodule local(home, {"--link", "COM7", "--model", "DESK"});
    fs::create_directories(home.path() / "velmora" / "ports");
    fs::create_symlink(c.rfc2217(), home.path() / "velmora" / "ports" / "COM40");
    const std::string ports = a.rfc2217() + "," + b.rfc2217() + ",COM40,COM7";
    const RUN run = run_corvel(home, {"--port", ports, "read"});
    EXPECT_EQ(run.status, 0) << run.err;
    const json out = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(out.is_object()) << run.out;
    EXPECT_EQ(out[a.rfc2217()]["model"], "CAB1") << run.out;
    EXPECT_EQ(out[b.rfc2217()]["model"], "CAB2");
    EXPECT_EQ(out["COM40"]["model"], "CAB3");
    EXPECT_EQ(out["COM7"]["model"], "DESK");

    // One of them gone: the worst exit status, the others' results all the same.
    b.server->stop();
    const RUN worse = run_corvel(home, {"--port", ports, "read"});
    EXPECT_EQ(worse.status, 2) << worse.err;
    const json partial = json::parse(worse.out, nullptr, false);
    ASSERT_TRUE(partial.is_object()) << worse.out;
    EXPECT_EQ(partial[a.rfc2217()]["model"], "CAB1") << worse.out;
    EXPECT_EQ(partial["COM7"]["model"], "DESK");
    EXPECT_TRUE(has(worse.err, b.rfc2217() + ": connection refused")) << worse.err;
}

TEST(corvel_network, with_retries_a_read_goes_on_once_the_server_is_back)
{
    // The server stops mid-read and starts again on the same port a moment later: --retries
    // connects again, and the read starts over and ends with the module's configuration.
    temp_home home;
    behind_ser2net bench(home, {"--baud", "9600", "--reply-delay-ms", "300"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    const std::string port = bench.rfc2217();
    corvel_process read(home, {"--port", port, "--baud", "9600", "--retries=1", "--json", "read"});
    ASSERT_TRUE(bench.module->wait_for_log("rx #3")) << bench.module->log();
    bench.server->stop();
    ASSERT_TRUE(bench.server->start_again(bench.module->device())) << bench.server->problem();
    const RUN ended = read.wait();
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_TRUE(has(ended.err, "corvel: " + port + " has gone; trying to connect again for up to 30 s (retry 1 of 1)"))
        << ended.err;
    EXPECT_TRUE(has(ended.err, "corvel: " + port + " is back")) << ended.err;
    const json j = json::parse(ended.out, nullptr, false);
    EXPECT_EQ(j["reason"], "done") << ended.out;
    EXPECT_EQ(j["data"]["model"], "CVL-CAN232") << ended.out;
}

// --- A site survey ----------------------------------------------------------------------------

TEST(corvel_network, scan_finds_the_local_and_the_network_modules_and_names_what_it_skips)
{
    temp_home home;
    behind_ser2net kept(home, {"--baud", "115200", "--model", "KEPT", "--serial", "0a0b0c0d0e0f"});
    behind_ser2net raw(home, {"--baud", "9600", "--model", "RAW"});
    ASSERT_TRUE(kept.ready() && raw.ready()) << kept.problem() << raw.problem();
    std::optional<vmodule> local;
    local.emplace(home, std::vector<std::string>{"--link", "COM7", "--model", "DESK", "--baud", "1200"});
    // The window keeps one network port in the settings file; the command line names another.
    fs::create_directories(home.path() / "velmora");
    std::ofstream(home.path() / "velmora" / "Quenby.ini") << "[network ports]\n1=" << kept.rfc2217() << "\n";

    const RUN text = run_corvel(home, {"--port", raw.raw(), "scan"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_TRUE(has(text.out, "PORT")) << text.out;
    const RUN machine = run_corvel(home, {"--json", "--port", raw.raw(), "scan"});
    EXPECT_EQ(machine.status, 0) << machine.err;
    const json result = json::parse(machine.out, nullptr, false);
    ASSERT_TRUE(result.is_object()) << machine.out;
    std::map<std::string, json> found;
    for (const json& module : result["data"])
        found[module["port"].get<std::string>()] = module;
    ASSERT_TRUE(found.contains("COM7") && found.contains(kept.rfc2217()) && found.contains(raw.raw())) << machine.out;
    EXPECT_EQ(found["COM7"]["rate"], 1200);
    EXPECT_EQ(found["COM7"]["model"], "DESK");
    EXPECT_EQ(found[kept.rfc2217()]["rate"], 115200);
    EXPECT_EQ(found[kept.rfc2217()]["serial_no"], "0a0b0c0d0e0f");
    EXPECT_EQ(found[kept.rfc2217()]["fw_version"], "V1.5");
    EXPECT_TRUE(found[raw.raw()]["rate"].is_null()) << "no rate claimed on a server's line: " << machine.out;
    EXPECT_EQ(found[raw.raw()]["model"], "RAW");
    const std::size_t row = text.out.find("\n" + raw.raw() + " ");
    const std::string raw_row = row == std::string::npos ? "" : text.out.substr(row + 1, text.out.find('\n', row + 1) - row - 1);
    EXPECT_TRUE(has(raw_row, " server's line ") && has(raw_row, " RAW ")) << text.out;

    // A port another client holds answers nothing, and nothing answering is exit status 1.
    holding_client holder(raw.server->raw_port());
    ASSERT_TRUE(holder.connected());
    local.reset();  // its link goes with it: COM7 names nothing now
    kept.server->stop();
    const RUN none = run_corvel(home, {"--port", raw.rfc2217(), "scan"});
    const json nothing = json::parse(run_corvel(home, {"--json", "--port", raw.rfc2217(), "scan"}).out, nullptr, false);
    EXPECT_EQ(none.status, 1) << none.out << none.err;
    EXPECT_TRUE(has(none.err, "another client probably holds the port")) << none.err;
    EXPECT_TRUE(nothing["data"].empty()) << nothing;
}

}  // namespace
}  // namespace corvel::test
