// Texts of this tool beyond the record of class lang: notices that name a problem and what to
// do about it where the classic texts say nothing. Each exists in both languages; the window
// picks the one of its language.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "lang/lang.hpp"

namespace corvel {

struct ADDED_TEXT {
    std::string_view chinese;
    std::string_view english;
};

constexpr std::string_view in_language(const ADDED_TEXT& text, interface_language language)
{
    return language == interface_language::english ? text.english : text.chinese;
}

// A text made while the program runs, in both languages: a reason with its values in it
// (why a file cannot be taken, say). The command line shows the English one, the window the
// one of its language.
struct BILINGUAL_TEXT {
    std::string chinese;
    std::string english;
    bool empty() const { return chinese.empty() && english.empty(); }
    friend bool operator==(const BILINGUAL_TEXT&, const BILINGUAL_TEXT&) = default;
};

inline std::string_view in_language(const BILINGUAL_TEXT& text, interface_language language)
{
    return language == interface_language::english ? text.english : text.chinese;
}

// A value put into a BILINGUAL_TEXT: the same in both languages (a key, a number, a path), or
// a text of its own in each.
struct TEXT_ARGUMENT {
    TEXT_ARGUMENT(const char* both) : chinese(both), english(both) {}
    TEXT_ARGUMENT(std::string_view both) : chinese(both), english(both) {}
    TEXT_ARGUMENT(const std::string& both) : chinese(both), english(both) {}
    TEXT_ARGUMENT(const ADDED_TEXT& text) : chinese(text.chinese), english(text.english) {}
    TEXT_ARGUMENT(const BILINGUAL_TEXT& text) : chinese(text.chinese), english(text.english) {}
    std::string_view chinese;
    std::string_view english;
};

// Save with a configuration list showing no selection; %1 names the list ("group: caption").
inline constexpr ADDED_TEXT TEXT_CHOOSE_BEFORE_SAVE{
    "“%1”未选择：请先获取设备参数，或选择一个值后再保存。\r\n",
    "Choose \"%1\" first, or read the module; then save.\r\n"};

// After "file is huge!!!" (a firmware image longer than the block counter can carry): %1 the
// largest image in bytes.
inline constexpr ADDED_TEXT TEXT_IMAGE_LIMIT{"（固件文件最多 %1 字节）", " (an image may hold at most %1 bytes)"};

// The port row: binding a COMn to the adapter at it (%1 the COMn, %2 the lasting name), or
// not (%1 the link, %2 the system's error name; %1 the port and its device).
inline constexpr ADDED_TEXT MENU_BIND_ADAPTER{"始终把此转换器用作 %1", "Always use this adapter as %1"};
inline constexpr ADDED_TEXT MENU_BIND_NO_PORT{"始终把此转换器用作…（请先选择串口号）",
                                              "Always use this adapter as… (choose a port first)"};
inline constexpr ADDED_TEXT TEXT_BOUND{"%1 已绑定此转换器：%2\r\n", "%1 now names the adapter %2\r\n"};
inline constexpr ADDED_TEXT TEXT_BIND_FAILED{"无法建立链接 %1（%2）。", "Cannot make the link %1 (%2)."};
inline constexpr ADDED_TEXT TEXT_BIND_NO_DEVICE{
    "无法绑定 %1：该设备不存在。请先插上转换器，再绑定它。",
    "%1 cannot be bound: the device does not exist. Plug the adapter in, then bind it."};
// Open, or bind, with no port chosen in the port list.
inline constexpr ADDED_TEXT TEXT_CHOOSE_PORT{"请先在“串口号”中选择一个串口。", "Choose a port in SerialPort first."};

// A port whose device went away and came back (%1 the port and the device: "COM1 (/dev/ttyUSB0)").
// The same adapter is opened again by itself; anything else that takes the name is only
// offered; the module read before is checked for (%2 its serial number on the status line;
// in the message, %2 and %3 "model …, S/N …").
inline constexpr ADDED_TEXT TEXT_PORT_BACK{"转换器已重新接入，%1 已按原设置重新打开。\r\n",
                                           "The adapter is back: %1 is open again with the same settings.\r\n"};
inline constexpr ADDED_TEXT TEXT_DEVICE_BACK{"%1 重新出现，但无法确认是原来的转换器：要打开它，请点“打开串口”。\r\n",
                                             "%1 is back, maybe another module: press Open Serial to open it.\r\n"};
inline constexpr ADDED_TEXT TEXT_PORT_BACK_CHECKING{"%1 已重新打开，正在确认是否仍是原来的模块…\r\n",
                                                    "%1 is open again; checking that it is the same module…\r\n"};
inline constexpr ADDED_TEXT TEXT_SAME_MODULE_BACK{"%1 已重新打开，仍是原来的模块（S/N %2）。\r\n",
                                                  "%1 is open again, with the same module (S/N %2).\r\n"};
inline constexpr ADDED_TEXT TEXT_MODULE_SILENT_BACK{"%1 已重新打开，但模块未应答，无法确认是原模块：请先获取参数。\r\n",
                                                    "%1 is open again, but no module answers: read it before a save.\r\n"};
inline constexpr ADDED_TEXT TEXT_OTHER_MODULE_STATUS{"%1 上现在是另一个模块（S/N %2），串口已关闭。\r\n",
                                                     "Another module is at %1 now (S/N %2); the port was closed.\r\n"};
inline constexpr ADDED_TEXT TEXT_OTHER_MODULE{
    "%1 上现在接入的是另一个模块：%2。\n\n断开之前是：%3。\n\n为免把原模块的设置写入它，串口已关闭。要使用这个模块，请重新打开串口并获取设备参数。",
    "Another module is at %1 now: %2.\n\nBefore the port went away it was: %3.\n\nThe port was closed so that "
    "nothing meant for the first module reaches it. To work with this module, open the port and read it."};
inline constexpr ADDED_TEXT TEXT_MODULE_IDENTITY{"型号 %1，S/N %2", "model %1, S/N %2"};
// The user closed a port that had been opened again.
inline constexpr ADDED_TEXT TEXT_PORT_CLOSED{"%1 已关闭。\r\n", "%1 is closed.\r\n"};

// A line list changed while the port is open (%1 the line as the lists name it,
// "9600, NONE, 8, 1"; %2 what the platform could not set).
inline constexpr ADDED_TEXT TEXT_LINE_APPLIED{"串口设置已立即生效：%1\r\n", "Set on the open port now: %1\r\n"};
inline constexpr ADDED_TEXT TEXT_LINE_APPLIED_SHORTFALL{"串口设置已立即生效：%1，但本平台无法设置%2。\r\n",
                                                        "Set on the open port: %1; this platform cannot set %2.\r\n"};
inline constexpr ADDED_TEXT TEXT_AUTO_AT_NEXT_OPENING{"AUTO 将在下次打开串口时生效，现在仍为 %1。\r\n",
                                                      "AUTO takes effect at the next opening; the line stays %1.\r\n"};

// Send while the line has taken nothing for long and the data waiting to go out fill the
// link's queue: this press sent nothing.
inline constexpr ADDED_TEXT TEXT_SEND_NOT_TAKEN{"发送失败：对端长时间未读取，待发数据已满，本次未发送。\r\n",
                                                "Not sent: the line has taken nothing for a while and 16 KiB wait.\r\n"};

// The filter list's Modify or Delete with no row chosen (message and caption).
inline constexpr ADDED_TEXT TEXT_CHOOSE_A_ROW{"至少选中一行", "please select one"};
inline constexpr ADDED_TEXT CAPTION_CHOOSE_A_ROW{"信息", "info"};

// Send with more data than one press sends; %1 the input's bytes, then the limit.
inline constexpr ADDED_TEXT TEXT_SEND_TOO_LONG{
    "要发送的数据有 %1 字节，每次最多发送 %2 字节。请缩短内容或分次发送；未发送任何数据。",
    "The data to send holds %1 bytes; one press sends at most %2. Shorten it or send it in parts; nothing was sent."};

// A command ended by its time-out while the line carried other bytes (a module on a busy CAN
// bus forwards that traffic): %1 the command's failure text, %2 the number of those bytes.
inline constexpr ADDED_TEXT TEXT_FAILED_AMID_TRAFFIC{
    "%1（线路上另有 %2 字节其他数据：请重试，或停止该通信）\r\n",
    "%1 (%2 other bytes on the line: retry, or stop that traffic)\r\n"};

// The custom baud-rate dialog: the sample point of the chosen timing, and a suggested timing
// for a wanted rate the current segments cannot meet (%1, %2 the second and third segments
// in quanta, %3 the prescaler, %4 the rate, %5 the sample point).
inline constexpr ADDED_TEXT LABEL_SAMPLE_POINT{"采样点", "Sample point"};
inline constexpr ADDED_TEXT TEXT_SUGGESTION{
    "建议：相位缓冲段1 %1TQ，相位缓冲段2 %2TQ，预分频 %3，得 %4，采样点 %5",
    "Suggested: TSEG1 %1TQ, TSEG2 %2TQ, BRP %3, giving %4, sample point %5"};
// A wanted rate above every rate the first segment allows: the highest is suggested (%1..%5
// as in TEXT_SUGGESTION).
inline constexpr ADDED_TEXT TEXT_SUGGESTION_HIGHEST{
    "最高只能达到 %4：相位缓冲段1 %1TQ，相位缓冲段2 %2TQ，预分频 %3，采样点 %5",
    "Highest rate: TSEG1 %1TQ, TSEG2 %2TQ, BRP %3, giving %4, sample point %5"};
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
// What the line uses instead where it could not set 1.5 stop bits.
inline constexpr ADDED_TEXT TEXT_ONE_STOP_BIT_USED{"改用1位停止位", "1 stop bit is used"};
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
inline constexpr ADDED_TEXT DESCRIPTION_HEX_DISPLAY{"以十六进制显示收到的数据", "Show received data as hex"};
inline constexpr ADDED_TEXT DESCRIPTION_HEX_SEND{"以十六进制发送", "Send as hex"};
// The name of a value place that shows nothing (a screen reader would otherwise take its
// caption for its name and say the caption twice).
inline constexpr ADDED_TEXT NAME_NO_VALUE{"无", "none"};
inline constexpr ADDED_TEXT NAME_BROWSE{"选择固件文件", "Choose the firmware file"};
inline constexpr ADDED_TEXT DESCRIPTION_UPGRADE_PATH{"固件文件", "Firmware file"};
inline constexpr ADDED_TEXT DESCRIPTION_UPGRADE_STATUS{"升级状态", "Upgrade status"};
inline constexpr ADDED_TEXT DESCRIPTION_UPGRADE_PROGRESS{"升级进度", "Upgrade progress"};

// --- Profiles in the window and the comparison with the module ----------------------
inline constexpr ADDED_TEXT MENU_COMPARE{"与模块比较…", "Compare with module…"};
// The file dialogs: their titles and their two choices.
inline constexpr ADDED_TEXT TITLE_EXPORT_PROFILE{"导出配置文件", "Export profile"};
inline constexpr ADDED_TEXT TITLE_IMPORT_PROFILE{"导入配置文件", "Import profile"};
inline constexpr ADDED_TEXT FILES_PROFILES{"配置文件 (*.json)", "Profiles (*.json)"};
inline constexpr ADDED_TEXT FILES_ALL{"所有文件 (*)", "All files (*)"};
// Status line after an export and an import (%1 the number of controls and filter rows the
// profile changed).
inline constexpr ADDED_TEXT TEXT_PROFILE_EXPORTED{"导出配置文件：成功\r\n", "Export profile: success\r\n"};
inline constexpr ADDED_TEXT TEXT_PROFILE_IMPORTED{"已导入配置文件：%1 处改变已标出，保存设备参数后写入模块。\r\n",
                                                  "Profile imported: %1 changes marked; Save writes them to the module.\r\n"};
inline constexpr ADDED_TEXT TEXT_PROFILE_IMPORTED_SAME{"已导入配置文件：与窗口中的设置相同，没有改变。\r\n",
                                                       "Profile imported: it matches the window; nothing changed.\r\n"};
// Export to a file that exists already (%1 the file).
inline constexpr ADDED_TEXT TEXT_REPLACE_PROFILE{"%1 已经存在。要替换它吗？", "%1 exists already. Replace it?"};
inline constexpr ADDED_TEXT BUTTON_REPLACE{"替换", "Replace"};
// %1 the file, %2 why it cannot be written.
inline constexpr ADDED_TEXT TEXT_EXPORT_FAILED{"配置文件没有导出。\n\n%1：%2\n\n请选择其他文件夹或文件名。",
                                               "The profile was not exported.\n\n%1: %2\n\nChoose another folder or name."};
// %1 bad_profile, %2 the file, %3 why it cannot be taken.
inline constexpr ADDED_TEXT TEXT_BAD_PROFILE_DETAIL{"%1\n\n%2：%3\n\n请改正该文件，或选择另一个文件。",
                                                    "%1\n\n%2: %3\n\nCorrect the file, or choose another one."};
// What a screen reader hears about a control an import changed (%1 its own description).
inline constexpr ADDED_TEXT DESCRIPTION_CHANGED_BY_PROFILE{"已被导入的配置文件更改", "Changed by the imported profile"};
inline constexpr ADDED_TEXT DESCRIPTION_WITH_CHANGE{"%1（已被导入的配置文件更改）", "%1 (changed by the imported profile)"};
// The comparison's window.
inline constexpr ADDED_TEXT TITLE_COMPARE{"与模块比较", "Compare with module"};
inline constexpr ADDED_TEXT COLUMN_FIELD{"项目", "Field"};
inline constexpr ADDED_TEXT COLUMN_MODULE{"模块中", "Module"};
inline constexpr ADDED_TEXT COLUMN_WINDOW{"窗口中", "Window"};
inline constexpr ADDED_TEXT TEXT_COMPARE_ONE{"模块与窗口有 1 处不同：", "1 field differs between the module and the window:"};
inline constexpr ADDED_TEXT TEXT_COMPARE_MANY{"模块与窗口有 %1 处不同：", "%1 fields differ between the module and the window:"};
inline constexpr ADDED_TEXT TEXT_COMPARE_SAME{"模块中的设置与窗口中的完全相同。", "The module holds exactly what the window shows."};
inline constexpr ADDED_TEXT BUTTON_CLOSE{"关闭", "Close"};

// --- The port doctor: why a port will not open, and the one fix ----------------------
// %1 is the port (its COMn and device), the other values as each text says.
inline constexpr ADDED_TEXT TEXT_DOCTOR_NO_PORT_NUMBER{
    "%1 不是串口：串口为 COM1 至 COM255。",
    "%1 is no port: the ports are COM1 to COM255."};
inline constexpr ADDED_TEXT TEXT_DOCTOR_NO_DEVICE_FOR_NAME{
    "%1 没有对应的设备：COM1–COM96 分别对应 ttyS0–31、ttyUSB0–31 和 ttyACM0–31，其他编号需要先把它绑定到一个转换器（在串口文件夹中建立链接）。",
    "%1 names no device: COM1 to COM96 stand for ttyS0-31, ttyUSB0-31 and ttyACM0-31; any other "
    "number must first be bound to an adapter (a link in the ports folder)."};
// %2 the link, %3 the device it names.
inline constexpr ADDED_TEXT TEXT_DOCTOR_LINK_TARGET_MISSING{
    "%1 已绑定到 %3（链接 %2），但该设备现在不存在：这个转换器没有插上。请插上它，或选择一个现有的串口。",
    "%1 is bound to %3 (the link %2), which does not exist now: that adapter is not plugged in. Plug it in, "
    "or choose a port that exists."};
inline constexpr ADDED_TEXT TEXT_DOCTOR_NO_SUCH_DEVICE{
    "%1 不存在：没有转换器以这个设备名插入，或它换了编号。请插上转换器，或选择一个现有的串口。",
    "%1 does not exist: no adapter is plugged in under this name, or it came up under another number. "
    "Plug it in, or choose a port that exists."};
// %2 what it is instead (TEXT_KIND_...).
inline constexpr ADDED_TEXT TEXT_DOCTOR_NOT_SERIAL{
    "%1 是%2，不是串口设备。请选择串口设备本身（例如 /dev/ttyUSB0 或 COM33）。",
    "%1 is %2, not a serial device. Choose the serial device itself (such as /dev/ttyUSB0 or COM33)."};
inline constexpr ADDED_TEXT TEXT_KIND_DIRECTORY{"一个目录", "a directory"};
inline constexpr ADDED_TEXT TEXT_KIND_REGULAR_FILE{"一个普通文件", "a regular file"};
inline constexpr ADDED_TEXT TEXT_KIND_NO_TERMINAL{"一个字符设备但不是终端", "a character device but no terminal"};
inline constexpr ADDED_TEXT TEXT_KIND_OTHER{"一个特殊文件", "a special file"};
inline constexpr ADDED_TEXT TEXT_KIND_DEVICE_FILE{"一个设备文件", "a device file"};
// A file COMn in the ports folder that is no link (%2 the file, %3 what it is: TEXT_KIND_...,
// %4 and %5 its name COMn).
inline constexpr ADDED_TEXT TEXT_DOCTOR_ENTRY_NOT_LINK{
    "%1 没有绑定到任何设备：串口文件夹中的 %2 是%3，而不是指向设备的链接（复制了而不是建立链接？）。请把它移走，再把 %4 绑定到转换器（串口列表的菜单，或 corvel ports --bind %5 设备）：",
    "%1 is bound to no device: the ports folder holds %2, which is %3, not a link to a device (copied instead "
    "of linked?). Move it away, then bind %4 to the adapter again (the port list's menu, or corvel ports --bind "
    "%5 DEVICE):"};
// %2 the device's group.
inline constexpr ADDED_TEXT TEXT_DOCTOR_PERMISSION_GROUP{
    "没有打开 %1 的权限：它属于用户组 %2，而您不在该组中。请用下面的命令把自己加入该组，然后注销并重新登录（或重启电脑）：",
    "No permission to open %1: it belongs to the group %2, and you are not in that group. Add yourself to it "
    "with this command, then log out and log in again (or restart):"};
inline constexpr ADDED_TEXT TEXT_DOCTOR_PERMISSION_SESSION{
    "没有打开 %1 的权限：您已是其用户组 %2 的成员，但当前登录会话是在加入该组之前开始的。请注销并重新登录（或重启电脑），使成员身份生效。",
    "No permission to open %1: you are a member of its group %2, but this session started before you were "
    "added. Log out and log in again (or restart) so that the membership takes effect."};
// %2 owner, group and mode.
inline constexpr ADDED_TEXT TEXT_DOCTOR_PERMISSION_MODE{
    "没有打开 %1 的权限（%2）：它的属主、用户组和权限不允许您读写。",
    "No permission to open %1 (%2): its owner, group and mode do not let you read and write it."};
inline constexpr ADDED_TEXT TEXT_DOCTOR_GIVE_TO_DIALOUT{
    "下面的 udev 规则把这个转换器交给用户组 dialout（您需要在该组中）：",
    "This udev rule gives the adapter to the group dialout (you need to be in that group):"};
inline constexpr ADDED_TEXT TEXT_DOCTOR_ASK_ADMINISTRATOR{
    "请向这台电脑的管理员申请访问权限。",
    "Ask the computer's administrator for access."};
// %2 process id, %3 its name, %4 the lock file.
inline constexpr ADDED_TEXT TEXT_DOCTOR_HELD_BY_LOCK{
    "%1 正被另一个程序使用：进程 %2（%3）持有其锁文件 %4。请关闭该程序，然后再打开串口。",
    "%1 is in use by another program: process %2 (%3) holds its lock file %4. Close that program, then open "
    "the port again."};
// %2 process id, %3 its name.
inline constexpr ADDED_TEXT TEXT_DOCTOR_HELD_OPEN{
    "%1 正被另一个程序使用：进程 %2（%3）打开了它。请关闭该程序，然后再打开串口。",
    "%1 is in use by another program: process %2 (%3) has it open. Close that program, then open the port "
    "again."};
inline constexpr ADDED_TEXT TEXT_DOCTOR_HELD_EXCLUSIVE{
    "%1 正被另一个程序独占使用。下面的命令可以找出是哪个程序；关闭它之后再打开串口：",
    "%1 is held exclusively by another program. This command shows which one; close it, then open the port "
    "again:"};
// %2 process id, %4 the lock file.
inline constexpr ADDED_TEXT TEXT_DOCTOR_STALE_LOCK{
    "%1 被锁文件 %4 锁住，该文件由进程 %2 留下，而该进程已经结束。请删除该文件，然后再打开串口：",
    "%1 is locked by the file %4, left by process %2, which has ended. Remove the file, then open the port "
    "again:"};
inline constexpr ADDED_TEXT TEXT_DOCTOR_STALE_LOCK_NO_PROCESS{
    "%1 被锁文件 %4 锁住，而该文件没有指明任何正在运行的程序。请删除该文件，然后再打开串口：",
    "%1 is locked by the file %4, which names no running program. Remove the file, then open the port "
    "again:"};
// %2 the adapter, %3 its USB ids.
inline constexpr ADDED_TEXT TEXT_DOCTOR_BRLTTY{
    "盲文显示服务 brltty 正在运行，它会在这类 USB 串口转换器（%2）插入后立即将其占为己用，于是 %1 消失。",
    "brltty, the braille display service, is running and takes USB serial adapters of this kind (%2) for "
    "itself as soon as they are plugged in, so %1 goes away."};
inline constexpr ADDED_TEXT TEXT_DOCTOR_BRLTTY_FIX{
    "如果您使用盲文显示器，请把 /usr/lib/udev/rules.d/85-brltty.rules 复制到 /etc/udev/rules.d/，并在副本中删除 %3 那一行；如果不使用，请停止并禁用 brltty，然后重新插拔转换器：",
    "If you use a braille display, copy /usr/lib/udev/rules.d/85-brltty.rules to /etc/udev/rules.d/ and "
    "delete the line for %3 in the copy; if you do not, stop brltty and keep it stopped, then plug the adapter "
    "in again:"};
// %2 the adapter, %3 the rules file.
inline constexpr ADDED_TEXT TEXT_DOCTOR_MODEM_MANAGER{
    "ModemManager 正在运行，会在 %1 出现时把它当作调制解调器探测（发送 AT 命令并占用串口数秒），干扰与模块的通信。下面的 udev 规则让它不再碰这个转换器（%2）：把它写入 %3，重新加载规则，再重新插拔转换器：",
    "ModemManager is running and probes %1 as a modem when it appears (it sends AT commands and holds the "
    "port for some seconds), which disturbs the module. This udev rule makes it leave the adapter (%2) "
    "alone: put it in %3, reload the rules and plug the adapter in again:"};
inline constexpr ADDED_TEXT TEXT_DOCTOR_UNPLUGGED{
    "%1 已断开：转换器被拔出、断电，或连接线松动。请重新插好。",
    "%1 has gone: the adapter was unplugged, lost power, or its cable is loose. Plug it in again."};
// %2 the system's error name or the link's reason.
inline constexpr ADDED_TEXT TEXT_DOCTOR_OPEN_ERROR{
    "无法打开 %1（%2）。请拔下转换器再重新插上；如果仍然不行，转换器可能已损坏。",
    "%1 could not be opened (%2). Unplug the adapter and plug it in again; if that does not help, it may be "
    "faulty."};
inline constexpr ADDED_TEXT TEXT_DOCTOR_NO_PROBLEM{
    "%1 可以使用：没有发现妨碍打开它的问题。",
    "%1 is ready: nothing stands in the way of opening it."};
inline constexpr ADDED_TEXT TEXT_DOCTOR_PORTS_NOW{"现有的串口：", "Ports that exist now:"};
inline constexpr ADDED_TEXT TEXT_DOCTOR_NO_PORTS{"现在没有任何串口。", "No serial port exists now."};
// %1 the rules file.
inline constexpr ADDED_TEXT TEXT_DOCTOR_RULE_FOR{"udev 规则（写入 %1）：", "udev rule (for %1):"};

// --- The port list: which adapter is which --------------------------------------------
inline constexpr ADDED_TEXT TEXT_PORT_FREE{"空闲", "free"};
// %1 process id, %2 its name.
inline constexpr ADDED_TEXT TEXT_PORT_IN_USE{"被占用：%1 %2", "in use: %1 %2"};
inline constexpr ADDED_TEXT TEXT_PORT_NO_ACCESS{"无权限", "no access"};
// Held by a program this user cannot see (its flock, or exclusive mode); locked by a file
// another program left behind (%1).
inline constexpr ADDED_TEXT TEXT_PORT_HELD_EXCLUSIVELY{"被占用：被独占", "in use: held exclusively"};
inline constexpr ADDED_TEXT TEXT_PORT_STALE_LOCK{"被遗留的锁文件 %1 锁住", "locked by %1 (left behind)"};
inline constexpr ADDED_TEXT TEXT_TIP_MANUFACTURER{"厂商：%1", "Manufacturer: %1"};
inline constexpr ADDED_TEXT TEXT_TIP_DRIVER{"驱动：%1", "Driver: %1"};
inline constexpr ADDED_TEXT TEXT_TIP_LASTING_NAME{"固定名称：%1", "Lasting name: %1"};
inline constexpr ADDED_TEXT TEXT_TIP_NO_SERIAL{
    "没有序列号：按所插的 USB 接口 %1 区分；绑定时跟随该接口。",
    "No serial number: told apart by the USB socket %1 it is plugged into; a binding follows that socket."};
inline constexpr ADDED_TEXT TEXT_TIP_LINK{"链接：%1", "Link: %1"};
inline constexpr ADDED_TEXT TEXT_TIP_STATE{"状态：%1", "State: %1"};
inline constexpr ADDED_TEXT TEXT_BIND_REFUSED{
    "无法绑定 %1：它在 /dev/serial/by-id 或 /dev/serial/by-path 中没有固定名称（它不是 USB 转换器，或 udev 没有运行）。请直接使用它的设备名。",
    "%1 cannot be bound: it has no lasting name in /dev/serial/by-id or /dev/serial/by-path (it is no USB "
    "adapter, or udev is not running). Use its device name as it is."};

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

// Both languages of a text with %1, %2, ... replaced by the values in order, each value in
// the language of the sentence it goes into.
// A marker may appear more than once; a value is put in as it is, even if it holds "%2" itself.
inline BILINGUAL_TEXT with_arguments(const ADDED_TEXT& text, std::initializer_list<TEXT_ARGUMENT> values)
{
    auto fill = [&values](std::string_view sentence, std::string_view TEXT_ARGUMENT::*language) {
        std::string out;
        for (std::size_t i = 0; i < sentence.size(); ++i) {
            const std::size_t number = i + 1 < sentence.size() ? static_cast<std::size_t>(sentence[i + 1] - '0') : 0;
            if (sentence[i] == '%' && number >= 1 && number <= 9 && number <= values.size()) {
                out += (values.begin() + (number - 1))->*language;
                ++i;
            } else {
                out += sentence[i];
            }
        }
        return out;
    };
    return {fill(text.chinese, &TEXT_ARGUMENT::chinese), fill(text.english, &TEXT_ARGUMENT::english)};
}

}  // namespace corvel
