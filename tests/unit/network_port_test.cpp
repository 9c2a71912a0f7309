#include "ports/network_port.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvel {
namespace {

TEST(network_port, names_of_both_kinds_are_taken_with_ipv6_in_brackets)
{
    struct CASE {
        const char* name;
        NETWORK_PORT port;
        const char* plain;  // network_port_name of it
    };
    const CASE cases[] = {
        {"rfc2217://cab3:7003", {network_kind::rfc2217, "cab3", 7003}, "rfc2217://cab3:7003"},
        {"tcp://127.0.0.1:4001", {network_kind::raw_tcp, "127.0.0.1", 4001}, "tcp://127.0.0.1:4001"},
        {"RFC2217://Cab3.Plant.Example:1", {network_kind::rfc2217, "Cab3.Plant.Example", 1},
         "rfc2217://Cab3.Plant.Example:1"},
        {"TCP://gw-2_north:65535", {network_kind::raw_tcp, "gw-2_north", 65535}, "tcp://gw-2_north:65535"},
        {"rfc2217://[::1]:7003", {network_kind::rfc2217, "::1", 7003}, "rfc2217://[::1]:7003"},
        {"tcp://[2001:db8::7]:23", {network_kind::raw_tcp, "2001:db8::7", 23}, "tcp://[2001:db8::7]:23"},
        {"rfc2217://[fe80::1%eth0]:7003", {network_kind::rfc2217, "fe80::1%eth0", 7003},
         "rfc2217://[fe80::1%eth0]:7003"},
        {"rfc2217://[::ffff:192.168.1.9]:7003", {network_kind::rfc2217, "::ffff:192.168.1.9", 7003},
         "rfc2217://[::ffff:192.168.1.9]:7003"},
        {"rfc2217://[1:2:3:4:5:6:7:8]:9", {network_kind::rfc2217, "1:2:3:4:5:6:7:8", 9}, "rfc2217://[1:2:3:4:5:6:7:8]:9"},
        {"tcp://host.:4001", {network_kind::raw_tcp, "host.", 4001}, "tcp://host.:4001"},
        {"tcp://10.0.0.1:00080", {network_kind::raw_tcp, "10.0.0.1", 80}, "tcp://10.0.0.1:80"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(is_network_port_name(c.name));
        BILINGUAL_TEXT error{"stale", "stale"};
        const auto port = parse_network_port(c.name, error);
        ASSERT_TRUE(port) << error.english;
        EXPECT_EQ(*port, c.port);
        EXPECT_TRUE(error.empty());
        EXPECT_EQ(network_port_name(*port), c.plain);
    }
}

TEST(network_port, other_names_are_refused_with_the_reason_and_the_form_to_write)
{
    struct CASE {
        const char* name;
        const char* english;  // the whole English reason
    };
    const CASE cases[] = {
        {"telnet://cab3:7003", "telnet://cab3:7003: no network port of the kind \"telnet\"; write rfc2217://HOST:PORT or tcp://HOST:PORT"},
        {"://cab3:7003", "://cab3:7003: no network port of the kind \"\"; write rfc2217://HOST:PORT or tcp://HOST:PORT"},
        {"rfc2217://:7003", "rfc2217://:7003: no host; write rfc2217://HOST:PORT"},
        {"tcp://[]:7003", "tcp://[]:7003: no host; write tcp://HOST:PORT"},
        {"rfc2217://cab3", "rfc2217://cab3: no port number after the host; write rfc2217://HOST:PORT"},
        {"rfc2217://cab3:", "rfc2217://cab3:: no port number after the host; write rfc2217://HOST:PORT"},
        {"rfc2217://[::1]", "rfc2217://[::1]: no port number after the host; write rfc2217://HOST:PORT"},
        {"tcp://cab3/serial", "tcp://cab3/serial: no port number after the host; write tcp://HOST:PORT"},
        {"rfc2217://cab3:0", "rfc2217://cab3:0: the port number \"0\" is not a number from 1 to 65535"},
        {"rfc2217://cab3:65536", "rfc2217://cab3:65536: the port number \"65536\" is not a number from 1 to 65535"},
        {"rfc2217://cab3:70a3", "rfc2217://cab3:70a3: the port number \"70a3\" is not a number from 1 to 65535"},
        {"rfc2217://cab3:-1", "rfc2217://cab3:-1: the port number \"-1\" is not a number from 1 to 65535"},
        {"rfc2217://cab3:7003/x", "rfc2217://cab3:7003/x: nothing may follow the port number (no path, no options)"},
        {"tcp://cab3:7003?baud=9600", "tcp://cab3:7003?baud=9600: nothing may follow the port number (no path, no options)"},
        {"rfc2217://::1:7003", "rfc2217://::1:7003: write an IPv6 address in brackets: rfc2217://[::1]:PORT"},
        {"tcp://fe80::1", "tcp://fe80::1: write an IPv6 address in brackets: tcp://[fe80::1]:PORT"},
        {"rfc2217://user@cab3:7003", "rfc2217://user@cab3:7003: \"user@cab3\" is no host name and no IP address"},
        {"rfc2217://cab 3:7003", "rfc2217://cab 3:7003: \"cab 3\" is no host name and no IP address"},
        {"rfc2217://-cab3:7003", "rfc2217://-cab3:7003: \"-cab3\" is no host name and no IP address"},
        {"rfc2217://cab..3:7003", "rfc2217://cab..3:7003: \"cab..3\" is no host name and no IP address"},
        {"tcp://300.1.1.1:4001", "tcp://300.1.1.1:4001: \"300.1.1.1\" is no host name and no IP address"},
        {"tcp://10.1.1:4001", "tcp://10.1.1:4001: \"10.1.1\" is no host name and no IP address"},
        {"tcp://[127.0.0.1]:4001", "tcp://[127.0.0.1]:4001: \"127.0.0.1\" is no host name and no IP address"},
        {"tcp://[1::2::3]:4001", "tcp://[1::2::3]:4001: \"1::2::3\" is no host name and no IP address"},
        {"tcp://[1:2:3:4:5:6:7:8:9]:4001", "tcp://[1:2:3:4:5:6:7:8:9]:4001: \"1:2:3:4:5:6:7:8:9\" is no host name and no IP address"},
        {"tcp://[12345::1]:4001", "tcp://[12345::1]:4001: \"12345::1\" is no host name and no IP address"},
        {"tcp://[::1:4001", "tcp://[::1:4001: \"[::1:4001\" is no host name and no IP address"},
        {"tcp://[::1]x:4001", "tcp://[::1]x:4001: \"[::1]x:4001\" is no host name and no IP address"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        BILINGUAL_TEXT error;
        EXPECT_FALSE(parse_network_port(c.name, error));
        EXPECT_EQ(error.english, c.english);
        EXPECT_FALSE(error.chinese.empty());
        EXPECT_NE(error.chinese, error.english);
    }
}

TEST(network_port, only_names_with_a_scheme_are_network_ports)
{
    for (const char* name : {"COM7", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI:x", "cab3:7003", ""})
        EXPECT_FALSE(is_network_port_name(name)) << name;
    EXPECT_TRUE(is_network_port_name("rfc2217//x://"));
}

TEST(network_port, a_host_name_is_limited_as_the_name_system_limits_it)
{
    BILINGUAL_TEXT error;
    const std::string label63(63, 'a');
    EXPECT_TRUE(parse_network_port("tcp://" + label63 + ".b:1", error)) << error.english;
    EXPECT_FALSE(parse_network_port("tcp://" + label63 + "a.b:1", error));
    std::string long_name;
    while (long_name.size() < 260)
        long_name += "abcdefghi.";
    EXPECT_FALSE(parse_network_port("tcp://" + long_name + "x:1", error));
}

}  // namespace
}  // namespace corvel
