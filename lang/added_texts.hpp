// Texts of this tool beyond the record of class lang: notices that name a problem and what to
// do about it where the classic texts say nothing. Each exists in both languages; the window
// picks one by its language flag ('e' English, anything else Chinese), as it does for the
// status line's prefix.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace corvel {

struct ADDED_TEXT {
    std::string_view chinese;
    std::string_view english;
};

constexpr std::string_view in_language(const ADDED_TEXT& text, char language_flag)
{
    return language_flag == 'e' ? text.english : text.chinese;
}

// Save with a configuration list showing no selection; %1 names the list ("group: caption").
inline constexpr ADDED_TEXT TEXT_CHOOSE_BEFORE_SAVE{
    "“%1”未选择：请先获取设备参数，或选择一个值后再保存。\r\n",
    "Choose \"%1\" first, or read the module; then save.\r\n"};

// The open port has gone (adapter unplugged, cable pulled); %1 is the system's reason.
inline constexpr ADDED_TEXT TEXT_PORT_LOST{
    "串口已断开（%1）。请检查连接线或转换器，然后重新打开串口。",
    "The serial port has gone (%1). Check the cable or adapter, then open the port again."};

// Send with more data than one press sends; %1 the input's bytes, then the limit.
inline constexpr ADDED_TEXT TEXT_SEND_TOO_LONG{
    "要发送的数据有 %1 字节，每次最多发送 %2 字节。请缩短内容或分次发送；未发送任何数据。",
    "The data to send holds %1 bytes; one press sends at most %2. Shorten it or send it in parts; nothing was sent."};

// The custom baud-rate dialog: the sample point of the chosen timing, and a suggested timing
// for a wanted rate the current segments cannot meet (%1, %2 the second and third segments
// in quanta, %3 the prescaler, %4 the rate, %5 the sample point).
inline constexpr ADDED_TEXT LABEL_SAMPLE_POINT{"采样点", "Sample point"};
inline constexpr ADDED_TEXT TEXT_SUGGESTION{
    "建议：相位缓冲段1 %1TQ，相位缓冲段2 %2TQ，预分频 %3，得 %4，采样点 %5",
    "Suggested: TSEG1 %1TQ, TSEG2 %2TQ, BRP %3, giving %4, sample point %5"};
inline constexpr ADDED_TEXT BUTTON_USE_SUGGESTION{"采用建议", "Use it"};

// The upgrade window was closed while the module may still wait in its upgrade mode (one
// status line: short).
inline constexpr ADDED_TEXT TEXT_UPGRADE_INTERRUPTED{
    "升级中止，模块可能在115200波特率等待升级。继续：波特率选115200，再点固件升级→开始升级。\r\n",
    "Upgrade stopped; module may wait at 115200. To resume: Baudrate 115200, Firmware Upgrade.\r\n"};

// The console's options beyond the classic ones.
inline constexpr ADDED_TEXT CHECK_MILLISECONDS{"毫秒", "Milliseconds"};
inline constexpr ADDED_TEXT CHECK_HISTORY{"发送历史(↑↓)", "History (↑↓)"};
inline constexpr ADDED_TEXT CHECK_LOG_FILE{"记录到文件", "Log to file"};
// The log file cannot be written; %1 is the file, %2 the system's reason.
inline constexpr ADDED_TEXT TEXT_LOG_FILE_FAILED{"无法写入记录文件 %1（%2）。记录到文件已关闭。",
                                                  "Cannot write the log file %1 (%2). Logging to a file is off."};

// Parts of the line format, as a notice names them: the rate, data bits, parity, stop bits
// (%1 the value), and what parts two of them.
inline constexpr ADDED_TEXT TEXT_PART_BAUD{"波特率%1", "%1 bit/s"};
inline constexpr ADDED_TEXT TEXT_PART_DATA_BITS{"%1位数据位", "%1 data bits"};
inline constexpr ADDED_TEXT TEXT_PART_PARITY{"校验位", "parity"};
inline constexpr ADDED_TEXT TEXT_PART_STOP_BITS{"%1位停止位", "%1 stop bits"};
inline constexpr ADDED_TEXT TEXT_PART_SEPARATOR{"、", ", "};

// Opened, but the platform could not set part of the line (%1, e.g. "1.5 stop bits").
inline constexpr ADDED_TEXT TEXT_LINE_SHORTFALL{"打开串口：成功，但本平台无法设置%1，其余设置已生效。\r\n",
                                                 "Open Serial:Success, but this platform cannot set %1; the rest is set.\r\n"};

// Accessible descriptions of the controls that have no caption of their own (their names stay
// what they show), and the name of the picture-only browse button.
inline constexpr ADDED_TEXT DESCRIPTION_FILTER_LIST{"滤波列表", "Filter list"};
inline constexpr ADDED_TEXT DESCRIPTION_STATUS_LINE{"状态", "Status"};
inline constexpr ADDED_TEXT DESCRIPTION_CONSOLE_FOLD{"测试窗口 展开/收起", "Test console: unfold / fold"};
inline constexpr ADDED_TEXT DESCRIPTION_CONSOLE_LOG{"收发记录", "Traffic log"};
inline constexpr ADDED_TEXT DESCRIPTION_SEND_EDIT{"发送内容", "Data to send"};
inline constexpr ADDED_TEXT DESCRIPTION_CUSTOM_RATE_LABEL{"实际波特率", "Actual custom rate"};
inline constexpr ADDED_TEXT NAME_BROWSE{"选择固件文件", "Choose the firmware file"};
inline constexpr ADDED_TEXT DESCRIPTION_UPGRADE_PATH{"固件文件", "Firmware file"};
inline constexpr ADDED_TEXT DESCRIPTION_UPGRADE_STATUS{"升级状态", "Upgrade status"};
inline constexpr ADDED_TEXT DESCRIPTION_UPGRADE_PROGRESS{"升级进度", "Upgrade progress"};

// A text with %1, %2, ... replaced by the values in order.
inline std::string with_arguments(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string out(text);
    char marker[] = "%1";
    for (const std::string_view value : values) {
        if (const auto at = out.find(marker); at != std::string::npos)
            out.replace(at, 2, value);
        ++marker[1];
    }
    return out;
}

}  // namespace corvel
