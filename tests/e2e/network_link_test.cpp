// The network link against a real ser2net with the virtual module's pseudo-terminal behind
// it: the rates set through RFC 2217 reach the module's line, 0xFF survives both ways, raw TCP
// and a server that refuses the option leave the line to the server, and a server that stops,
// refuses or is held by another client says so.
#include "protocol/qt/network_link.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "programs.hpp"
#include "protocol/frame.hpp"
#include "protocol/line_shortfall.hpp"
#include "ser2net_server.hpp"

namespace corvel {
namespace {

using test::ser2net_server;
using test::temp_home;
using test::vmodule;

constexpr unsigned ALL_PARTS = LINE_PART_BAUD | LINE_PART_DATA_BITS | LINE_PART_PARITY | LINE_PART_STOP_BITS;

// Runs the event loop until `done` holds or `ms` have passed.
template <class F>
bool run_until(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

std::string line_text(std::int32_t baud) { return std::to_string(baud) + " 8N1"; }

// A network link with what it hands on and tells recorded.
struct watched_link {
    watched_link()
    {
        link.set_read_handler([this](const std::uint8_t* d, std::size_t n) { received.insert(received.end(), d, d + n); });
        QObject::connect(&link, &CNetworkLink::opened, [this] { ++opened; });
        QObject::connect(&link, &CNetworkLink::open_failed, [this](const QString& r) { failures.push_back(r.toStdString()); });
        QObject::connect(&link, &CNetworkLink::port_lost, [this](const QString& r) { losses.push_back(r.toStdString()); });
    }
    bool send(const COMMAND_FRAME::bytes& frame) { return link.write_bytes(frame.data(), frame.size()); }
    // Waits for a whole reply frame among the received bytes and takes it.
    std::vector<std::uint8_t> reply()
    {
        run_until([&] { return received.size() >= COMMAND_FRAME::SIZE; });
        std::vector<std::uint8_t> frame = std::move(received);
        received.clear();
        return frame;
    }
    bool open(const std::string& name)
    {
        return link.open_port(QString::fromStdString(name)) == 0 && run_until([&] { return opened > 0; });
    }

    CNetworkLink link;
    std::vector<std::uint8_t> received;
    int opened = 0;
    std::vector<std::string> failures;
    std::vector<std::string> losses;
};

// The virtual module with the given options (and its log) behind ser2net.
struct module_behind_ser2net {
    explicit module_behind_ser2net(std::vector<std::string> options)
    {
        options.push_back("--verbose");
        module = std::make_unique<vmodule>(home, options);
        if (!module->device().empty())
            server = std::make_unique<ser2net_server>(home, module->device());
    }
    bool ready() const { return server && server->running(); }
    std::string problem() const { return !module || module->device().empty() ? "the virtual module did not start" : server->problem(); }
    bool module_logs(const std::string& text, int ms = 10000) const
    {
        return run_until([&] { return module->log().find(text) != std::string::npos; }, ms);
    }

    temp_home home;
    std::unique_ptr<vmodule> module;
    std::unique_ptr<ser2net_server> server;
};

const COMMAND_FRAME::bytes PROBE = [] {
    std::uint8_t payload[16];
    std::fill(std::begin(payload), std::end(payload), 0xAA);
    return make_frame(CMD_READ, 1, payload);
}();

bool is_reply(const std::vector<std::uint8_t>& bytes, std::uint8_t sub)
{
    return bytes.size() == COMMAND_FRAME::SIZE && COMMAND_FRAME::verify(bytes.data(), bytes.size()) &&
           bytes[2] == CMD_REPLY && bytes[3] == sub;
}

TEST(network_link, through_rfc2217_the_module_sees_the_rate_the_link_sets)
{
    for (std::int32_t rate : {1200, 9600, 115200}) {
        SCOPED_TRACE(rate);
        module_behind_ser2net bench({"--baud", std::to_string(rate)});
        ASSERT_TRUE(bench.ready()) << bench.problem();
        watched_link net;
        // Written at once, before the connection is made: it waits for it and its line.
        const std::int32_t wrong = rate == 9600 ? 19200 : 9600;
        ASSERT_EQ(net.link.open_port(QString::fromStdString(bench.server->rfc2217_name())), 0);
        EXPECT_TRUE(net.link.port_is_open());
        net.link.setup({wrong, 8, 0, 0});
        ASSERT_TRUE(net.send(PROBE));
        EXPECT_TRUE(bench.module_logs("dropped 23 bytes sent at " + line_text(wrong) + ", module listens at " +
                                      line_text(rate)))
            << bench.module->log();
        EXPECT_EQ(net.opened, 1);
        EXPECT_TRUE(net.link.speaks_rfc2217());
        EXPECT_EQ(net.link.line_kind(), network_line::set_by_tool);

        net.link.setup({rate, 8, 0, 0});
        ASSERT_TRUE(net.send(PROBE));
        EXPECT_TRUE(is_reply(net.reply(), 1)) << bench.module->log();
        EXPECT_EQ(net.link.acknowledged_line(), (LINE_SETTINGS{rate, 8, 0, 0}));
        EXPECT_EQ(net.link.setup_missing(), 0u) << net.link.setup_shortfall().toStdString();
        EXPECT_TRUE(net.failures.empty() && net.losses.empty());
    }
}

TEST(network_link, bytes_0xff_survive_both_ways)
{
    module_behind_ser2net bench({"--baud", "9600", "--serial", "ff01ffff02ff", "--fw-version", "V\xff"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    watched_link net;
    ASSERT_TRUE(net.open(bench.server->rfc2217_name())) << net.link.error_text().toStdString();
    net.link.setup({9600, 8, 0, 0});
    std::uint8_t payload[16];
    std::fill(std::begin(payload), std::end(payload), 0xFF);
    const auto request = make_frame(CMD_READ, 2, payload);
    ASSERT_TRUE(net.send(request));
    std::string as_logged = "rx #1 23:";
    for (std::uint8_t b : request) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", unsigned{b});
        as_logged += hex;
    }
    EXPECT_TRUE(bench.module_logs(as_logged)) << "the module did not get the frame as sent:\n" << bench.module->log();
    const std::vector<std::uint8_t> reply = net.reply();
    ASSERT_TRUE(is_reply(reply, 2)) << bench.module->log();
    EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 4, reply.begin() + 6), (std::vector<std::uint8_t>{'V', 0xFF}));
    EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 8, reply.begin() + 14),
              (std::vector<std::uint8_t>{0xFF, 0x01, 0xFF, 0xFF, 0x02, 0xFF}));
}

TEST(network_link, raw_tcp_and_servers_that_do_not_take_the_option_work_at_the_server_s_line)
{
    struct CASE {
        const char* what;
        std::string (ser2net_server::*name)() const;
        network_line line;
    };
    const CASE cases[] = {
        {"raw TCP", &ser2net_server::raw_name, network_line::raw},
        {"telnet without RFC 2217", &ser2net_server::telnet_name, network_line::option_refused},
        // rfc2217:// naming a raw port: no answer to the offers, raw TCP after the bound (the
        // offers themselves reach the module as nine bytes of noise, which it skips).
        {"a server that does not speak telnet", &ser2net_server::raw_as_rfc2217_name, network_line::no_telnet},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        module_behind_ser2net bench({"--baud", "9600"});  // the server's line is 9600n81
        ASSERT_TRUE(bench.ready()) << bench.problem();
        watched_link net;
        ASSERT_TRUE(net.open((*bench.server.*c.name)())) << net.link.error_text().toStdString();
        EXPECT_EQ(net.link.line_kind(), c.line);
        EXPECT_FALSE(net.link.speaks_rfc2217());
        net.link.setup({115200, 8, 0, 0});  // changes nothing: the line is the server's
        EXPECT_EQ(net.link.setup_missing(), ALL_PARTS);
        EXPECT_EQ(net.link.setup_shortfall().toStdString(), "115200 bit/s, 8 data bits, parity, 1 stop bits");
        ASSERT_TRUE(net.send(PROBE));
        EXPECT_TRUE(is_reply(net.reply(), 1)) << bench.module->log();
        EXPECT_EQ(bench.module->log().find("dropped 23"), std::string::npos) << bench.module->log();
    }
}

TEST(network_link, a_value_the_server_never_acknowledges_holds_the_next_frame_only_for_the_bound)
{
    // ser2net does not answer SET-STOPSIZE for one and a half stop bits, and leaves one.
    module_behind_ser2net bench({"--baud", "1200"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    watched_link net;
    ASSERT_TRUE(net.open(bench.server->rfc2217_name())) << net.link.error_text().toStdString();
    net.link.setup({1200, 8, 0, 1});
    ASSERT_TRUE(net.send(PROBE));
    EXPECT_TRUE(net.link.waiting_for_server());
    EXPECT_TRUE(is_reply(net.reply(), 1)) << bench.module->log();
    EXPECT_FALSE(net.link.waiting_for_server());
    EXPECT_EQ(net.link.setup_missing(), unsigned{LINE_PART_STOP_BITS});
    EXPECT_EQ(net.link.acknowledged_line().baud, 1200);
    EXPECT_TRUE(net.link.speaks_rfc2217());
}

TEST(network_link, a_reopened_port_has_the_line_set_before_although_the_server_starts_afresh)
{
    // ser2net opens its device at its own line (9600n81) for every new connection.
    module_behind_ser2net bench({"--baud", "1200"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    watched_link net;
    ASSERT_TRUE(net.open(bench.server->rfc2217_name())) << net.link.error_text().toStdString();
    net.link.setup({1200, 8, 0, 0});
    ASSERT_TRUE(net.send(PROBE));
    ASSERT_TRUE(is_reply(net.reply(), 1));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(net.link.reopen(), 0);
        ASSERT_TRUE(net.send(PROBE));
        EXPECT_TRUE(is_reply(net.reply(), 1)) << net.link.error_text().toStdString() << "\n" << bench.module->log();
        EXPECT_EQ(net.link.acknowledged_line().baud, 1200);
    }
    EXPECT_TRUE(net.failures.empty() && net.losses.empty());
    EXPECT_EQ(net.opened, 4);
}

TEST(network_link, a_server_that_stops_is_a_lost_port)
{
    module_behind_ser2net bench({"--baud", "9600"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    watched_link net;
    ASSERT_TRUE(net.open(bench.server->rfc2217_name())) << net.link.error_text().toStdString();
    net.link.setup({9600, 8, 0, 0});
    ASSERT_TRUE(net.send(PROBE));
    ASSERT_TRUE(is_reply(net.reply(), 1));
    // Longer than a server's refusal at once takes.
    QElapsedTimer t;
    t.start();
    run_until([&] { return t.elapsed() > NETWORK_CLOSED_AT_ONCE_MS + 100; }, NETWORK_CLOSED_AT_ONCE_MS + 200);
    bench.server->stop();
    ASSERT_TRUE(run_until([&] { return !net.losses.empty(); }));
    run_until([] { return false; }, 200);
    EXPECT_EQ(net.losses.size(), 1u);
    EXPECT_EQ(net.link.failure(), network_failure::lost);
    EXPECT_EQ(net.losses.front(), bench.server->rfc2217_name() +
                                      ": the server closed the connection (it stopped, restarted, or was told to let "
                                      "go).");
    EXPECT_EQ(net.link.error().chinese, bench.server->rfc2217_name() + "：服务器关闭了连接（服务器停止、重启，或被管理员断开）。")
        << "no English reason inside the Chinese sentence";
    EXPECT_FALSE(net.link.port_is_open());
    EXPECT_FALSE(net.send(PROBE));
    EXPECT_TRUE(net.failures.empty());
}

TEST(network_link, a_refused_connection_and_an_unknown_host_are_said_and_the_link_stays_closed)
{
    const std::uint16_t nobody = test::free_local_port();
    struct CASE {
        std::string name;
        network_failure failure;
        std::string says;
    };
    const CASE cases[] = {
        {"rfc2217://127.0.0.1:" + std::to_string(nobody), network_failure::refused,
         "connection refused: nothing listens on port " + std::to_string(nobody) + " of 127.0.0.1"},
        {"tcp://no-such-host.invalid:7003", network_failure::resolve_failed,
         "the host name no-such-host.invalid cannot be resolved"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        watched_link net;
        ASSERT_EQ(net.link.open_port(QString::fromStdString(c.name)), 0);
        ASSERT_TRUE(run_until([&] { return !net.failures.empty(); }));
        EXPECT_EQ(net.link.failure(), c.failure);
        EXPECT_NE(net.failures.front().find(c.says), std::string::npos) << net.failures.front();
        EXPECT_FALSE(net.link.port_is_open());
        EXPECT_EQ(net.opened, 0);
        EXPECT_TRUE(net.losses.empty());
    }
    watched_link bad;
    EXPECT_EQ(bad.link.open_port("rfc2217://cab3"), CNetworkLink::BAD_NAME);
    EXPECT_EQ(bad.link.error_text().toStdString(), "rfc2217://cab3: no port number after the host; write rfc2217://HOST:PORT");
    EXPECT_FALSE(bad.link.port_is_open());
}

TEST(network_link, a_second_client_while_one_holds_the_port_is_told_so)
{
    module_behind_ser2net bench({"--baud", "9600"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    watched_link first;
    ASSERT_TRUE(first.open(bench.server->rfc2217_name())) << first.link.error_text().toStdString();
    struct CASE {
        std::string name;
        const char* said;
    };
    const CASE cases[] = {
        {bench.server->rfc2217_name(), "(it said \"Port already in use\")"},
        {bench.server->raw_name(), "(it said \"Port's device already in use\")"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        watched_link second;
        ASSERT_EQ(second.link.open_port(QString::fromStdString(c.name)), 0);
        ASSERT_TRUE(run_until([&] { return !second.failures.empty() || !second.losses.empty(); }));
        const std::string reason = second.failures.empty() ? second.losses.front() : second.failures.front();
        EXPECT_EQ(second.link.failure(), network_failure::closed_at_once);
        EXPECT_NE(reason.find(c.said), std::string::npos) << reason;
        EXPECT_NE(reason.find("another client probably holds the port"), std::string::npos) << reason;
        EXPECT_FALSE(second.link.port_is_open());
    }
    // The first client goes on undisturbed.
    first.link.setup({9600, 8, 0, 0});
    ASSERT_TRUE(first.send(PROBE));
    EXPECT_TRUE(is_reply(first.reply(), 1));
}

TEST(network_link, a_host_name_is_resolved_while_the_event_loop_runs)
{
    module_behind_ser2net bench({"--baud", "9600"});
    ASSERT_TRUE(bench.ready()) << bench.problem();
    watched_link net;
    ASSERT_EQ(net.link.open_port(QString::fromStdString("tcp://localhost:" + std::to_string(bench.server->raw_port()))), 0);
    EXPECT_EQ(net.link.connection_state(), CNetworkLink::state::connecting) << "open_port returns before the connection";
    ASSERT_TRUE(net.send(PROBE));
    EXPECT_TRUE(is_reply(net.reply(), 1)) << net.link.error_text().toStdString();
    EXPECT_EQ(net.opened, 1);
}

}  // namespace
}  // namespace corvel
