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

// --- The doctor's word on what the server does with the line, each with its next step -------
inline constexpr ADDED_TEXT TEXT_NET_DOCTOR_RAW{
    "%1：原始 TCP，线路格式由服务器决定。本工具无法设置也无法得知波特率：AUTO 只按服务器的线路尝试一次，固件升级会被拒绝。"
    "要在这里设置线路，请使用服务器的 RFC 2217 端口（ser2net：接入写成 telnet(rfc2217),tcp,端口），并写成 "
    "rfc2217://主机:端口。",
    "%1: raw TCP: the line's format is the server's. The tool can neither set nor learn the rate: AUTO probes "
    "once at the server's line, and the firmware upgrade is refused. To set the line from here, use the server's "
    "RFC 2217 port (ser2net: an accepter telnet(rfc2217),tcp,PORT) and name it rfc2217://HOST:PORT."};
inline constexpr ADDED_TEXT TEXT_NET_DOCTOR_OPTION_REFUSED{
    "%1：服务器使用 telnet，但拒绝了 RFC 2217 的串口选项：线路格式由服务器决定，AUTO 只尝试一次，固件升级会被拒绝。"
    "请在服务器上为此端口启用 RFC 2217（ser2net：在接入中写 telnet(rfc2217)）。",
    "%1: the server speaks telnet but refused the COM port option of RFC 2217: the line's format is the "
    "server's, AUTO probes once, and the firmware upgrade is refused. Turn RFC 2217 on for this port in the "
    "server (ser2net: telnet(rfc2217) in the accepter)."};
inline constexpr ADDED_TEXT TEXT_NET_DOCTOR_NO_TELNET{
    "%1：服务器不应答 telnet：这是原始 TCP 端口，线路格式由服务器决定。请写成 tcp://主机:端口，或改用服务器的 "
    "RFC 2217 端口来设置线路。",
    "%1: the server answers no telnet: this port is raw TCP, and the line's format is the server's. Name it "
    "tcp://HOST:PORT, or use the server's RFC 2217 port to set the line."};
// %2 the parts not acknowledged ("9600 bit/s").
inline constexpr ADDED_TEXT TEXT_NET_DOCTOR_NOT_ACKNOWLEDGED{
    "%1：服务器没有确认 %2：线路的这一部分可能不是本工具所要求的，因此在这里找到的波特率不作数，固件升级也会被拒绝。"
    "请检查服务器的设备能否使用该设置（ser2net：在真实串口上使用 telnet(rfc2217) 接入）。",
    "%1: the server did not acknowledge %2: that part of the line may not be what the tool asked for, so a rate "
    "found there is not claimed and the firmware upgrade is refused. Check that the server's device can run it "
    "(ser2net: a telnet(rfc2217) accepter on a real serial port)."};

// --- What a line the tool does not set means for the exchanges ----------------------------
// AUTO on a port whose line is the server's: one probe at whatever line the server has.
inline constexpr ADDED_TEXT TEXT_PROBING_SERVER_LINE{"正在以服务器的线路格式尝试\r\n",
                                                     "Probing at the server's line\r\n"};
// After msg_probe_success, where a rate would stand.
inline constexpr ADDED_TEXT TEXT_RATE_OF_SERVER{"未知（由服务器决定）", "unknown (the server's line)"};
// %1 the rate asked for.
inline constexpr ADDED_TEXT TEXT_RATE_NOT_ACKNOWLEDGED{"未知（服务器未确认 %1）",
                                                       "unknown (the server did not acknowledge %1)"};
// The firmware upgrade refused before anything is sent.
inline constexpr ADDED_TEXT TEXT_UPGRADE_SERVER_LINE{
    "无法通过此端口升级固件：升级要把线路切换到 115200 bit/s，而此端口的线路由服务器决定（原始 TCP，或服务器不支持 "
    "RFC 2217）。请改用服务器的 RFC 2217 端口（rfc2217://主机:端口）。未发送任何数据。",
    "The firmware cannot be upgraded through this port: the upgrade switches the line to 115200 bit/s, and this "
    "port's line is the server's (raw TCP, or a server without RFC 2217). Use the server's RFC 2217 port "
    "(rfc2217://HOST:PORT). Nothing was sent."};
inline constexpr ADDED_TEXT TEXT_UPGRADE_RATE_NOT_ACKNOWLEDGED{
    "无法通过此端口升级固件：最后所设的波特率没有生效（服务器未确认，或驱动拒绝），升级所需的 115200 bit/s "
    "也就无法保证。网络端口请检查串口服务器的 RFC 2217 设置（ser2net：telnet(rfc2217) 接入）。未发送任何数据。",
    "The firmware cannot be upgraded through this port: the rate set last is not in force (the server did not "
    "acknowledge it, or the driver refused it), so the switch to 115200 bit/s the upgrade needs cannot be trusted. "
    "On a network port, check the serial device server's RFC 2217 setup (ser2net: a telnet(rfc2217) accepter). "
    "Nothing was sent."};

// --- The window's port list: adding a network port -----------------------------------------
// The last item of the port list, and the port list's context menu.
inline constexpr ADDED_TEXT MENU_ADD_NETWORK_PORT{"添加网络端口…", "Add a network port…"};
inline constexpr ADDED_TEXT TEXT_NETWORK_DIALOG_TITLE{"添加网络端口", "Add a network port"};
inline constexpr ADDED_TEXT TEXT_NETWORK_KIND{"类型(&K)：", "&Kind:"};
inline constexpr ADDED_TEXT TEXT_NETWORK_KIND_RFC2217{"RFC 2217（本工具设置线路）", "RFC 2217 (the tool sets the line)"};
inline constexpr ADDED_TEXT TEXT_NETWORK_KIND_RAW{"原始 TCP（线路由服务器决定）", "Raw TCP (the server's line)"};
inline constexpr ADDED_TEXT TEXT_NETWORK_HOST{"主机(&H)：", "&Host:"};
inline constexpr ADDED_TEXT TEXT_NETWORK_PORT_NUMBER{"端口(&P)：", "&Port:"};
inline constexpr ADDED_TEXT TEXT_NETWORK_ADD{"添加", "Add"};
inline constexpr ADDED_TEXT TEXT_NETWORK_CANCEL{"取消", "Cancel"};
// The status line while a network port's connection is made; %1 the port.
inline constexpr ADDED_TEXT TEXT_NETWORK_CONNECTING{"正在连接 %1…\r\n", "Connecting to %1…\r\n"};
// A network port whose connection ended is connected again by itself (%1 the port).
inline constexpr ADDED_TEXT TEXT_NETWORK_RETRYING{
    "%1 的连接已断开：每秒尝试重新连接一次，最多十分钟。\r\n",
    "The connection to %1 has ended: connecting again every second, for up to ten minutes.\r\n"};
inline constexpr ADDED_TEXT TEXT_NETWORK_BACK{"已重新连接 %1，线路按原设置。\r\n",
                                              "Connected to %1 again, with the same line.\r\n"};
inline constexpr ADDED_TEXT TEXT_NETWORK_GAVE_UP{
    "%1 在十分钟内未能重新连接，已停止尝试。请检查串口服务器，然后点“打开串口”。\r\n",
    "%1 could not be connected again within ten minutes; no more tries. Check the serial device server, then "
    "press Open Serial.\r\n"};

}  // namespace corvel
