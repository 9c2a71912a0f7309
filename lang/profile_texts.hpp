// Why a file the user names, or a profile in it, cannot be taken, in both languages: the
// reasons the command line prints after the file's name (in English) and the window shows in
// its language. Keys and values of the file (can_id, "0x7FF") stay as the file writes them.
#pragma once

#include "lang/added_texts.hpp"

namespace corvel {

// --- Files ----------------------------------------------------------------------------
// What a file is (%1 of the texts below).
inline constexpr ADDED_TEXT TEXT_FILE_DIRECTORY{"一个目录", "a directory"};
inline constexpr ADDED_TEXT TEXT_FILE_FIFO{"一个命名管道（FIFO）", "a FIFO"};
inline constexpr ADDED_TEXT TEXT_FILE_CHARACTER_DEVICE{"一个字符设备", "a character device"};
inline constexpr ADDED_TEXT TEXT_FILE_BLOCK_DEVICE{"一个块设备", "a block device"};
inline constexpr ADDED_TEXT TEXT_FILE_SOCKET{"一个套接字", "a socket"};
inline constexpr ADDED_TEXT TEXT_FILE_REGULAR{"一个普通文件", "a regular file"};
inline constexpr ADDED_TEXT TEXT_FILE_SPECIAL{"一个特殊文件", "a special file"};
inline constexpr ADDED_TEXT TEXT_FILE_TERMINAL{"一个终端", "a terminal"};

inline constexpr ADDED_TEXT TEXT_FILE_NOT_READABLE_KIND{"是%1，不是普通文件或管道", "is %1, not a regular file or a pipe"};
inline constexpr ADDED_TEXT TEXT_FILE_NOT_REGULAR{"是%1，不是普通文件", "is %1, not a regular file"};
// %1 the limit ("1 MiB"), %2 in bytes.
inline constexpr ADDED_TEXT TEXT_FILE_LIMIT{"超过了配置文件最多可有的 %1（%2 字节）",
                                            "more than the %1 (%2 bytes) a configuration file may hold"};
// %1 the file's size in bytes, %2 TEXT_FILE_LIMIT.
inline constexpr ADDED_TEXT TEXT_FILE_TOO_BIG{"有 %1 字节，%2", "is %1 bytes, %2"};
inline constexpr ADDED_TEXT TEXT_FILE_HOLDS_TOO_MUCH{"内容%1", "holds %1"};
// %1 the system's reason.
inline constexpr ADDED_TEXT TEXT_FILE_CANNOT_READ{"无法读取：%1", "cannot be read: %1"};
inline constexpr ADDED_TEXT TEXT_FILE_CANNOT_READ_PLAIN{"无法读取", "cannot be read"};
inline constexpr ADDED_TEXT TEXT_FILE_IS_DIRECTORY{"是一个目录", "is a directory"};
inline constexpr ADDED_TEXT TEXT_FILE_CANNOT_WRITE{"无法写入：%1", "cannot be written: %1"};
inline constexpr ADDED_TEXT TEXT_FILE_DISK_FULL{"无法写入（磁盘满了吗？）", "cannot be written (is the disk full?)"};
inline constexpr ADDED_TEXT TEXT_FILE_CANNOT_REPLACE{"无法替换：%1", "cannot be replaced: %1"};

// Why a named file cannot be opened, as the system says it.
inline constexpr ADDED_TEXT TEXT_FILE_NO_SUCH_FILE{"文件不存在", "no such file"};
inline constexpr ADDED_TEXT TEXT_FILE_NO_READ_PERMISSION{"没有读取它的权限", "no permission to read it"};
inline constexpr ADDED_TEXT TEXT_FILE_PATH_NOT_DIRECTORY{"路径中有一部分不是目录", "a part of the path is not a directory"};
inline constexpr ADDED_TEXT TEXT_FILE_TOO_MANY_LINKS{"符号链接过多", "too many symbolic links"};
inline constexpr ADDED_TEXT TEXT_FILE_NAME_TOO_LONG{"名称太长", "the name is too long"};
// A system error while writing, in words of its own for the usual ones; %1 the error number
// and %2 the system's words for any other.
inline constexpr ADDED_TEXT TEXT_SYSTEM_NO_PERMISSION{"没有权限", "no permission"};
inline constexpr ADDED_TEXT TEXT_SYSTEM_NO_ENTRY{"文件或文件夹不存在", "no such file or folder"};
inline constexpr ADDED_TEXT TEXT_SYSTEM_NO_SPACE{"磁盘空间不足", "no space left on the disk"};
inline constexpr ADDED_TEXT TEXT_SYSTEM_READ_ONLY{"文件系统是只读的", "the file system is read-only"};
inline constexpr ADDED_TEXT TEXT_SYSTEM_QUOTA{"超出了磁盘配额", "over the disk quota"};
inline constexpr ADDED_TEXT TEXT_SYSTEM_IO{"输入输出错误", "input/output error"};
inline constexpr ADDED_TEXT TEXT_SYSTEM_OTHER{"系统错误 %1（%2）", "%2"};

// --- Profiles -------------------------------------------------------------------------
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_OBJECT{"配置必须是一个 JSON 对象，即 read 输出的形式",
                                                    "the configuration must be a JSON object, as read prints it"};
// %1 the key, %2 the one closest to it.
inline constexpr ADDED_TEXT TEXT_PROFILE_UNKNOWN_KEY{"%1：不是配置字段（是不是想写 %2？）",
                                                     "%1: not a configuration field (did you mean %2?)"};
// %1 the key, %2 the value as the file gives it.
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_NUMBER{
    "%1：%2 不是从 0 起的整数（也不是这样一个数的文本，例如 \"0x1F\"）",
    "%1: %2 is not a whole number from 0 (or a text of one, such as \"0x1F\")"};
// %1 the key, %2 the value, %3 the largest value of the field.
inline constexpr ADDED_TEXT TEXT_PROFILE_TOO_LARGE{"%1：%2 超出了该字段的范围（最大 %3）",
                                                   "%1: %2 does not fit the field (largest %3)"};
inline constexpr ADDED_TEXT TEXT_PROFILE_VALUE_TOO_LARGE{"超出了该字段的范围（最大 %1）",
                                                         "does not fit the field (largest %1)"};
// %1 the key, %2 the value, %3 why the value names nothing (the texts below).
inline constexpr ADDED_TEXT TEXT_PROFILE_BAD_READABLE{"%1：%2 %3", "%1: %2 %3"};
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_A_RATE{"不是模块的波特率之一（%1）", "is not one of the module's rates (%1)"};
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_HEX{"不是十六进制文本（例如 \"0x7FF\"）",
                                                 "is not a hexadecimal text such as \"0x7FF\""};
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_ONE_OF{"不是以下之一：%1", "is not one of %1"};
inline constexpr ADDED_TEXT TEXT_PROFILE_LIST_SEPARATOR{"、", ", "};
inline constexpr ADDED_TEXT TEXT_PROFILE_LIST_LAST{" 或 ", " or "};
// %1 the code's key, %2 its value, %3 the readable key, %4 its value, %5 and %6 the keys
// without their place (in a filter), %7 the code the readable value stands for.
inline constexpr ADDED_TEXT TEXT_PROFILE_DISAGREE{
    "%1 %2 与 %3 %4 不一致（%5 %4 即 %6 %7）：请两者一起修改，或去掉其中一个",
    "%1 %2 and %3 %4 disagree (%5 %4 is %6 %7): change both, or leave one of them out"};
// %1 the key, %2 the value.
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_TEXT{"%1：%2 不是文本", "%1: %2 is not a text"};
// %1 the key, %2 the value.
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_BYTES_HEX{"%1：%2 不是字节的十六进制文本（每个字节两位，例如 \"43414e\"）",
                                                       "%1: %2 is not bytes in hexadecimal (two digits a byte, such as \"43414e\")"};
inline constexpr ADDED_TEXT TEXT_PROFILE_CAN_RATE_NOT_NUMBER{"can_rate：%1 不是以 kbit/s 计的数（例如 250）",
                                                             "can_rate: %1 is not a number of kbit/s, such as 250"};
// %1 the value, %2 the rates of the list, %3 the custom rate's code.
inline constexpr ADDED_TEXT TEXT_PROFILE_CAN_RATE_NOT_LISTED{
    "can_rate：%1 不是列表中的速率（%2 kbit/s）；自定义速率需要 can_rate_code %3 以及 sjw_index、tseg1_index、tseg2_index 和 brp",
    "can_rate: %1 is not a rate of the list (%2 kbit/s); a custom rate needs can_rate_code %3 with sjw_index, "
    "tseg1_index, tseg2_index and brp"};
// %1 the code, %2 the rate given, %3 the code's rate in kbit/s.
inline constexpr ADDED_TEXT TEXT_PROFILE_CAN_RATE_DISAGREES{
    "can_rate_code %1 与 can_rate %2 不一致（can_rate_code %1 为 %3 kbit/s）：请两者一起修改，或去掉其中一个",
    "can_rate_code %1 and can_rate %2 disagree (can_rate_code %1 is %3 kbit/s): change both, or leave one of them "
    "out"};
inline constexpr ADDED_TEXT TEXT_PROFILE_CAN_RATE_CODE_NO_RATE{
    "can_rate_code %1 与 can_rate %2 不一致（can_rate_code %1 没有对应的速率）：请两者一起修改，或去掉其中一个",
    "can_rate_code %1 and can_rate %2 disagree (can_rate_code %1 has no rate): change both, or leave one of them "
    "out"};
// %1 the number of entries.
inline constexpr ADDED_TEXT TEXT_PROFILE_FILTERS_NOT_LIST{
    "filters：必须是有 %1 项的列表，即 read 输出的形式（{} 表示该项保持不变）",
    "filters: must be a list of %1 entries, as read prints it ({} keeps an entry as it is)"};
// %1 the place ("filters[3]"), %2 the value.
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_OBJECT_ENTRY{"%1：%2 不是对象", "%1: %2 is not an object"};
// %1..%4 the three segments and the prescaler.
inline constexpr ADDED_TEXT TEXT_PROFILE_TIMING_FIELDS{"sjw_index %1、tseg1_index %2、tseg2_index %3 和 brp %4",
                                                       "sjw_index %1, tseg1_index %2, tseg2_index %3 and brp %4"};
// %1 the rate given, %2 TEXT_PROFILE_TIMING_FIELDS, %3 the timing's rate.
inline constexpr ADDED_TEXT TEXT_PROFILE_CUSTOM_NO_RATE{
    "can_rate %1 与自定义定时不一致：%2 得不到任何速率；请两者一起修改，或去掉 can_rate",
    "can_rate %1 and the custom timing disagree: %2 give no rate; change both, or leave can_rate out"};
inline constexpr ADDED_TEXT TEXT_PROFILE_CUSTOM_DISAGREES{
    "can_rate %1 与自定义定时不一致：%2 得到 %3 kbit/s；请两者一起修改，或去掉 can_rate",
    "can_rate %1 and the custom timing disagree: %2 give %3 kbit/s; change both, or leave can_rate out"};
// %1 register_view, %2..%4 the segments it shows, %5..%7 the segments the file or module holds.
inline constexpr ADDED_TEXT TEXT_PROFILE_REGISTER_VIEW{
    "register_view %1（sjw %2、tseg1 %3、tseg2 %4）与 sjw_index %5、tseg1_index %6、tseg2_index %7 不一致："
    "register_view 只显示定时，从不写入；请两者一起修改，或去掉它",
    "register_view %1 (sjw %2, tseg1 %3, tseg2 %4) and sjw_index %5, tseg1_index %6, tseg2_index %7 disagree: "
    "register_view only shows the timing and is never written; change both, or leave it out"};
// %1 the key.
inline constexpr ADDED_TEXT TEXT_PROFILE_KEY_TWICE{"%1：在同一个对象中出现了两次", "%1: given twice in one object"};
// %1 the parser's words (English), %2 and %3 the line and column.
inline constexpr ADDED_TEXT TEXT_PROFILE_NOT_JSON{"不是有效的 JSON：第 %2 行第 %3 列有误", "not valid JSON: %1"};
inline constexpr ADDED_TEXT TEXT_PROFILE_EMPTY{"不是有效的 JSON：文件是空的", "not valid JSON: %1"};

}  // namespace corvel
