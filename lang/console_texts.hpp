// The test console's texts beyond the classic ones, in both languages: the checksum choice,
// the repeat, the saved sends and the recording of the traffic. Status messages end with
// "\r\n" as the classic ones do; %1, %2 are filled in by with_arguments.
#pragma once

#include "lang/added_texts.hpp"

namespace corvel {

// The checksums a console send may end with (window/send_checksum), as the choice names them,
// and what each choice says about itself (its tooltip).
inline constexpr ADDED_TEXT CHECKSUM_NONE{"无校验", "No checksum"};
inline constexpr ADDED_TEXT CHECKSUM_MODBUS{"Modbus CRC-16", "Modbus CRC-16"};
inline constexpr ADDED_TEXT CHECKSUM_CCITT_FALSE{"CRC-16/CCITT-FALSE", "CRC-16/CCITT-FALSE"};
inline constexpr ADDED_TEXT CHECKSUM_SUM8{"累加和-8", "Sum-8"};
inline constexpr ADDED_TEXT CHECKSUM_XOR8{"异或-8", "XOR-8"};
inline constexpr ADDED_TEXT CHECKSUM_CRC8{"CRC-8", "CRC-8"};
inline constexpr ADDED_TEXT TIP_CHECKSUM_NONE{"发送内容后不加校验", "Nothing is added behind the data"};
inline constexpr ADDED_TEXT TIP_CHECKSUM_MODBUS{"2字节，低字节在前（Modbus RTU）", "2 bytes, low byte first (Modbus RTU)"};
inline constexpr ADDED_TEXT TIP_CHECKSUM_CCITT_FALSE{"2字节，高字节在前", "2 bytes, high byte first"};
inline constexpr ADDED_TEXT TIP_CHECKSUM_SUM8{"1字节：各字节之和的低8位", "1 byte: the low 8 bits of the sum of the bytes"};
inline constexpr ADDED_TEXT TIP_CHECKSUM_XOR8{"1字节：各字节的异或", "1 byte: the XOR of the bytes"};
inline constexpr ADDED_TEXT TIP_CHECKSUM_CRC8{"1字节，多项式 0x07", "1 byte, polynomial 0x07"};
inline constexpr ADDED_TEXT DESCRIPTION_CHECKSUM{"发送时附加的校验", "Checksum added to each send"};

// The repeat: its check box, the interval's and the count's units, the count's "until
// stopped", Send's text while a repeat runs, and how a repeat ended (%1 the sends made).
inline constexpr ADDED_TEXT CHECK_REPEAT{"重复", "Repeat"};
inline constexpr ADDED_TEXT SUFFIX_REPEAT_MS{" ms", " ms"};
inline constexpr ADDED_TEXT SUFFIX_REPEAT_COUNT{" 次", "×"};
inline constexpr ADDED_TEXT TEXT_REPEAT_UNTIL_STOPPED{"∞", "∞"};
inline constexpr ADDED_TEXT DESCRIPTION_REPEAT_INTERVAL{"重复发送的间隔（毫秒）", "Repeat interval in milliseconds"};
inline constexpr ADDED_TEXT DESCRIPTION_REPEAT_COUNT{"发送次数（∞：直到停止）", "Number of sends (∞: until stopped)"};
inline constexpr ADDED_TEXT TIP_REPEAT{"勾选后，“发送”按间隔重复发送，再点一次停止；回车键只发送一次",
                                        "Send then repeats at the interval until pressed again; Enter sends once"};
inline constexpr ADDED_TEXT BUTTON_STOP_REPEAT{"停止", "Stop"};
inline constexpr ADDED_TEXT TEXT_REPEAT_RUNNING{"正在重复发送：每 %1 毫秒一次。\r\n", "Repeating every %1 ms.\r\n"};
inline constexpr ADDED_TEXT TEXT_REPEAT_DONE{"重复发送完成：共 %1 次。\r\n", "Repeat done: %1 sends.\r\n"};
inline constexpr ADDED_TEXT TEXT_REPEAT_STOPPED{"重复发送已停止：共 %1 次。\r\n", "Repeat stopped after %1 sends.\r\n"};
inline constexpr ADDED_TEXT TEXT_REPEAT_PORT_CLOSED{"重复发送已停止（共 %1 次）：串口已关闭。\r\n",
                                                     "Repeat stopped after %1 sends: the port is closed.\r\n"};
inline constexpr ADDED_TEXT TEXT_REPEAT_LINE_FULL{
    "重复发送已停止（共 %1 次）：对端长时间未读取，待发数据已满。\r\n",
    "Repeat stopped after %1 sends: the line took nothing and 16 KiB wait.\r\n"};
inline constexpr ADDED_TEXT TEXT_REPEAT_UPGRADE{"重复发送已停止（共 %1 次）：固件升级需要独占串口。\r\n",
                                                 "Repeat stopped after %1 sends: the upgrade needs the port.\r\n"};

// The saved sends: the button that adds the send box's text, the list's menu and what the
// list says about itself and each entry (%1 its text, %2 HEX or text, %3 its checksum).
inline constexpr ADDED_TEXT LABEL_SAVED_SENDS{"常用发送", "Saved sends"};
inline constexpr ADDED_TEXT NAME_ADD_SAVED{"存入常用发送", "Add to saved sends"};
inline constexpr ADDED_TEXT DESCRIPTION_SAVED_SENDS{"常用发送：双击或按空格键发送一条，F2 改名，Delete 删除，Alt+↑↓ 移动",
                                                     "Saved sends: double-click or Space sends one, F2 renames, Delete "
                                                     "deletes, Alt+Up/Down moves"};
inline constexpr ADDED_TEXT MENU_SEND_SAVED{"发送", "Send"};
inline constexpr ADDED_TEXT MENU_RENAME_SAVED{"改名", "Rename"};
inline constexpr ADDED_TEXT MENU_DELETE_SAVED{"删除", "Delete"};
inline constexpr ADDED_TEXT MENU_MOVE_UP{"上移", "Move up"};
inline constexpr ADDED_TEXT MENU_MOVE_DOWN{"下移", "Move down"};
inline constexpr ADDED_TEXT TIP_SAVED_SEND{"%1\n%2，%3", "%1\n%2, %3"};
inline constexpr ADDED_TEXT WORD_HEX_MODE{"十六进制", "HEX"};
inline constexpr ADDED_TEXT WORD_TEXT_MODE{"文本", "text"};
inline constexpr ADDED_TEXT TEXT_SAVED_FULL{"常用发送最多 %1 条：请先删除一条。\r\n",
                                             "At most %1 saved sends: delete one first.\r\n"};
inline constexpr ADDED_TEXT TEXT_NOTHING_TO_SAVE{"发送框为空：请先输入要存入的内容。\r\n",
                                                  "The send box is empty: type what to keep first.\r\n"};

// Recording the traffic from the console (%1 the file, %2 the reason).
inline constexpr ADDED_TEXT BUTTON_RECORD{"录制…", "Record…"};
inline constexpr ADDED_TEXT BUTTON_STOP_RECORDING{"停止录制", "Stop recording"};
inline constexpr ADDED_TEXT TITLE_RECORD{"录制通信到文件", "Record the traffic"};
inline constexpr ADDED_TEXT FILES_RECORDINGS{"录制文件 (*.pcap)", "Recordings (*.pcap)"};
inline constexpr ADDED_TEXT DESCRIPTION_RECORDING{"录制文件", "Recording file"};
inline constexpr ADDED_TEXT TEXT_RECORDING{"正在录制到 %1\r\n", "Recording into %1\r\n"};
inline constexpr ADDED_TEXT TEXT_RECORDING_ENDED{"录制已结束：%1\r\n", "Recording ended: %1\r\n"};
inline constexpr ADDED_TEXT TEXT_RECORDING_REFUSED{"无法录制到 %1：%2。未开始录制。",
                                                    "Cannot record into %1: %2. Nothing is recorded."};
inline constexpr ADDED_TEXT TEXT_RECORDING_FAILED{"录制文件 %1 无法继续写入：%2。录制已停止，此前的内容已保存。",
                                                   "The recording %1 cannot be written any more: %2. It stopped; what "
                                                   "it holds so far is kept."};

}  // namespace corvel
