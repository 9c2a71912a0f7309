#include "protocol/network_doctor.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protocol/line_shortfall.hpp"

namespace corvel {
namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A snapshot of COM40, bound to the RFC 2217 port of cab3.
NETWORK_SNAPSHOT com40()
{
    NETWORK_SNAPSHOT s;
    s.name = "COM40";
    s.address = "rfc2217://cab3:7003";
    return s;
}

TEST(network_doctor, each_fact_gives_its_finding_whether_it_blocks_and_its_next_step_in_both_languages)
{
    struct CASE {
        const char* what;
        void (*set)(NETWORK_SNAPSHOT&);
        finding kind;
        bool blocks;
        const char* english_step;  // the next step, in English
        const char* chinese_step;  // and in Chinese
    };
    const CASE cases[] = {
        {"connected, line set", [](NETWORK_SNAPSHOT& s) { s.connected = true; }, finding::no_problem, false,
         "is ready", "可以使用"},
        {"name unresolved", [](NETWORK_SNAPSHOT& s) { s.failure = network_failure::resolve_failed; },
         finding::net_resolve_failed, true, "use the server's IP address", "服务器的 IP 地址"},
        {"refused", [](NETWORK_SNAPSHOT& s) { s.failure = network_failure::refused; }, finding::net_refused, true,
         "Check that the serial device server runs", "串口服务器是否在运行"},
        {"no answer", [](NETWORK_SNAPSHOT& s) { s.failure = network_failure::no_answer; }, finding::net_no_answer,
         true, "no firewall", "防火墙"},
        {"held by another client",
         [](NETWORK_SNAPSHOT& s) {
             s.failure = network_failure::closed_at_once;
             s.detail = "Port already in use";
         },
         finding::net_held_by_client, true, "(it said \"Port already in use\")", "另一个客户端"},
        {"raw TCP",
         [](NETWORK_SNAPSHOT& s) {
             s.address = "tcp://cab3:7003";
             s.connected = true;
             s.line = network_line::raw;
         },
         finding::net_raw, false, "name it rfc2217://HOST:PORT", "rfc2217://主机:端口"},
        {"option refused",
         [](NETWORK_SNAPSHOT& s) {
             s.connected = true;
             s.line = network_line::option_refused;
         },
         finding::net_option_refused, false, "telnet(rfc2217) in the accepter", "telnet(rfc2217)"},
        {"no telnet",
         [](NETWORK_SNAPSHOT& s) {
             s.connected = true;
             s.line = network_line::no_telnet;
         },
         finding::net_no_telnet, false, "Name it tcp://HOST:PORT", "tcp://主机:端口"},
        {"rate not acknowledged",
         [](NETWORK_SNAPSHOT& s) {
             s.connected = true;
             s.asked = {57600, 8, 0, 0};
             s.unacknowledged = LINE_PART_BAUD;
         },
         finding::net_rate_not_acknowledged, false, "did not acknowledge 57600 bit/s", "57600"},
        // A failure wins over what the line was before it.
        {"lost after a refused option",
         [](NETWORK_SNAPSHOT& s) {
             s.failure = network_failure::lost;
             s.line = network_line::option_refused;
         },
         finding::net_lost, true, "the server closed the connection", "服务器关闭了连接"},
    };
    std::set<std::string> english_texts;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        NETWORK_SNAPSHOT s = com40();
        c.set(s);
        const std::vector<FINDING> found = diagnose_network(s);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, c.kind) << finding_name(found[0].kind);
        EXPECT_EQ(found[0].blocks(), c.blocks);
        const std::string english = finding_text(found[0], interface_language::english);
        const std::string chinese = finding_text(found[0], interface_language::chinese);
        const std::string title = "COM40 (" + s.address + ")";
        EXPECT_EQ(english.rfind(title, 0), 0u) << english;
        EXPECT_EQ(chinese.rfind(title, 0), 0u) << chinese;
        EXPECT_TRUE(has(english, c.english_step)) << english;
        EXPECT_TRUE(has(chinese, c.chinese_step)) << chinese;
        EXPECT_FALSE(has(chinese, " the ")) << "no English inside the Chinese text: " << chinese;
        EXPECT_FALSE(has(english, "%") || has(chinese, "%"));
        EXPECT_TRUE(english_texts.insert(english).second) << "one text for two findings: " << english;
    }
}

TEST(network_doctor, a_port_opened_by_its_address_is_named_once_and_a_bad_name_says_why)
{
    NETWORK_SNAPSHOT s;
    s.name = s.address = "tcp://cab3:7003";
    s.failure = network_failure::refused;
    EXPECT_EQ(finding_text(diagnose_network(s).front(), interface_language::english).rfind("tcp://cab3:7003: ", 0), 0u);

    s.name = s.address = "rfc2217://cab3";
    s.failure = network_failure::bad_name;
    const FINDING bad = diagnose_network(s).front();
    EXPECT_EQ(bad.kind, finding::net_bad_name);
    EXPECT_TRUE(bad.blocks());
    EXPECT_EQ(finding_text(bad, interface_language::english),
              "rfc2217://cab3: no port number after the host; write rfc2217://HOST:PORT");
    EXPECT_EQ(finding_text(bad, interface_language::chinese), "rfc2217://cab3：主机后缺少端口号；请写成 rfc2217://主机:端口");
}

}  // namespace
}  // namespace corvel
