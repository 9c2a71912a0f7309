// Texts about network ports (a module behind a serial device server), in both languages: why
// a name is no network port, and why a connection could not be made or ended. %1 is always
// the port's name as the user wrote it.
#pragma once

#include "lang/added_texts.hpp"

namespace corvel {

// --- Names ----------------------------------------------------------------------------
// %2 the kind the name gives ("telnet").
inline constexpr ADDED_TEXT TEXT_NET_UNKNOWN_KIND{
    "%1：没有“%2”这种网络端口；请写成 rfc2217://主机:端口 或 tcp://主机:端口",
    "%1: no network port of the kind \"%2\"; write rfc2217://HOST:PORT or tcp://HOST:PORT"};
inline constexpr ADDED_TEXT TEXT_NET_NO_HOST{"%1：缺少主机；请写成 %2://主机:端口",
                                             "%1: no host; write %2://HOST:PORT"};
inline constexpr ADDED_TEXT TEXT_NET_NO_PORT{"%1：主机后缺少端口号；请写成 %2://主机:端口",
                                             "%1: no port number after the host; write %2://HOST:PORT"};
inline constexpr ADDED_TEXT TEXT_NET_BAD_PORT{"%1：端口号“%2”无效，应为 1 到 65535 之间的数字",
                                              "%1: the port number \"%2\" is not a number from 1 to 65535"};
// %2 what stands where the host should.
inline constexpr ADDED_TEXT TEXT_NET_BAD_HOST{"%1：“%2”不是主机名，也不是 IP 地址",
                                              "%1: \"%2\" is no host name and no IP address"};
// %2 the kind, %3 the address without brackets.
inline constexpr ADDED_TEXT TEXT_NET_IPV6_BRACKETS{"%1：IPv6 地址要放在方括号中：%2://[%3]:端口",
                                                   "%1: write an IPv6 address in brackets: %2://[%3]:PORT"};
inline constexpr ADDED_TEXT TEXT_NET_TRAILING{"%1：端口号后不能再有内容（路径、参数）",
                                              "%1: nothing may follow the port number (no path, no options)"};

// --- Connections ----------------------------------------------------------------------
// %2 the host.
inline constexpr ADDED_TEXT TEXT_NET_RESOLVE_FAILED{
    "%1：无法解析主机名 %2。请检查名称，或直接使用服务器的 IP 地址。",
    "%1: the host name %2 cannot be resolved. Check the name, or use the server's IP address."};
// %2 the port number, %3 the host.
inline constexpr ADDED_TEXT TEXT_NET_REFUSED{
    "%1：连接被拒绝：%3 的端口 %2 上没有服务在监听。请检查串口服务器是否在运行、端口号是否正确。",
    "%1: connection refused: nothing listens on port %2 of %3. Check that the serial device server runs and the "
    "port number is right."};
// %2 the host, %3 the seconds waited.
inline constexpr ADDED_TEXT TEXT_NET_NO_ANSWER{
    "%1：%2 在 %3 秒内没有应答。请检查主机是否开机、网络是否可达、是否有防火墙阻挡。",
    "%1: no answer from %2 within %3 s. Check that the host is on and reachable, and that no firewall is in the "
    "way."};
// %2 what the server said (TEXT_NET_SERVER_SAID) or nothing.
inline constexpr ADDED_TEXT TEXT_NET_CLOSED_AT_ONCE{
    "%1：服务器一连上就关闭了连接%2：很可能另一个客户端正占用此端口。请在那里断开，或等它释放后再试。",
    "%1: the server closed the connection at once%2: another client probably holds the port. Let it go there, "
    "or wait until it does, and try again."};
inline constexpr ADDED_TEXT TEXT_NET_SERVER_SAID{"（它说：“%1”）", " (it said \"%1\")"};
inline constexpr ADDED_TEXT TEXT_NET_CLOSED{"%1：服务器关闭了连接（服务器停止、重启，或被管理员断开）。",
                                            "%1: the server closed the connection (it stopped, restarted, or was told to "
                                            "let go)."};
// %2 the system's reason.
inline constexpr ADDED_TEXT TEXT_NET_LOST{"%1：与服务器的连接已断开（%2）。", "%1: the connection to the server was lost (%2)."};
inline constexpr ADDED_TEXT TEXT_NET_CONNECT_FAILED{"%1：无法连接（%2）。", "%1: cannot connect (%2)."};

// --- What the server does with the line --------------------------------------------------
inline constexpr ADDED_TEXT TEXT_NET_LINE_SET{"%1：串口服务器按 RFC 2217 设置线路",
                                              "%1: the serial device server sets the line (RFC 2217)"};
inline constexpr ADDED_TEXT TEXT_NET_OPTION_REFUSED{
    "%1：串口服务器拒绝 RFC 2217 的串口选项：线路格式由服务器决定，本工具无法设置波特率",
    "%1: the serial device server refused the COM port option of RFC 2217: the line's format is the server's, "
    "and the tool cannot set the rate"};
inline constexpr ADDED_TEXT TEXT_NET_NO_TELNET{
    "%1：服务器不应答 telnet 协商，按原始 TCP 处理：线路格式由服务器决定，本工具无法设置波特率",
    "%1: the server does not answer telnet negotiation and is taken as raw TCP: the line's format is the "
    "server's, and the tool cannot set the rate"};
inline constexpr ADDED_TEXT TEXT_NET_RAW{"%1：原始 TCP：线路格式由服务器决定，本工具无法设置波特率",
                                         "%1: raw TCP: the line's format is the server's, and the tool cannot set "
                                         "the rate"};

}  // namespace corvel
