#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lang.hpp"

namespace corvel {
namespace {

// Every member of lang, texts and lang_id, in the order the record declares them.
const std::vector<std::string_view> member_order = {
    "menu_device", "menu_language", "menu_english", "menu_chinese", "menu_about", "device_list",
    "device_ip", "device_name", "device_mac", "label_firmware_version", "search_device",
    "select_subnet", "broadcast_search", "button_restart", "button_factory_reset", "menu_upgrade",
    "ip_type", "static_ip", "dhcp_ip", "device_settings", "ip_address", "subnet_mask", "gateway",
    "mac_address", "dns_server", "user_name", "password_label", "port_settings", "port_enable",
    "port_select", "serial_mode", "label_baud", "label_parity", "label_data_bits",
    "label_stop_bits", "work_mode", "remote_ip", "remote_port", "local_port", "modbus_tcp_rtu",
    "save_config", "lang_id", "upgrade_target", "upgrade_label_firmware", "upgrade_browse",
    "upgrade_button_start", "open_file_first", "cannot_open_file", "file_too_big", "caption_info",
    "broadcast_address", "button_ok", "button_cancel", "caption_about", "about_rights",
    "search_timeout", "searching", "search_port", "search_done", "select_device", "sending_config",
    "config_done", "search_ip", "network_adapter", "default_adapter", "title", "heartbeat_data",
    "heartbeat_interval", "one_click_setting", "export_profile", "import_profile", "bad_profile",
    "port_count_mismatch", "broadcast_filter", "broadcast_filter_on", "label_port",
    "operation_guide", "short_connection", "long_connection", "register_once",
    "register_every_packet", "register_both", "heartbeat_to_server", "heartbeat_to_serial",
    "label_model", "group_device_info", "work_mode_params", "mode_network", "mode_sms",
    "status_info", "device_control", "button_read_params", "button_save_params",
    "button_open_port", "button_close_port", "button_send", "receive", "server", "address_port",
    "connection_type", "heartbeat_packet", "heartbeat_type", "heartbeat_time", "register_packet",
    "register_type", "register_data", "cloud_server", "device_id", "msg_port_opened",
    "msg_port_unavailable", "msg_port_not_open", "msg_probe_success", "msg_probe_failed",
    "msg_probing", "msg_save_ok", "msg_read_ok", "msg_restart_ok", "msg_reset_ok",
    "msg_save_failed", "msg_read_failed", "msg_restart_failed", "msg_reset_failed",
    "upgrade_button_exit", "msg_upgrade_ok", "msg_upgrade_failed", "clear_display", "button_clear",
    "phone_number", "user_data", "group_serial", "group_can", "group_conversion", "label_register",
    "label_frame_type", "button_custom_baud", "item_custom_baud", "column_number", "column_type",
    "column_acceptance", "column_mask", "button_add", "button_modify", "button_delete",
    "msg_standard_range", "msg_extended_range", "msg_filter_limit", "item_standard",
    "item_extended", "label_conversion_mode", "label_conversion_direction", "group_id_position",
    "label_id_length", "label_id_offset", "check_frame_info", "check_frame_id",
    "item_mode_transparent", "item_mode_transparent_id", "item_mode_format", "item_mode_modbus",
    "item_mode_head_tail", "item_direction_both", "item_direction_serial_to_can",
    "item_direction_can_to_serial", "label_expected_baud", "button_advanced", "msg_advanced_help",
    "label_baud_formula", "label_sjw", "label_tseg1", "label_tseg2", "label_brp",
    "label_actual_baud", "msg_unsupported_baud", "caption_prompt", "msg_select_file",
    "msg_open_file_failed", "msg_upgrade_mode"};

struct SHOWN_TEXT {
    std::string_view name, chinese, english;
};

// The texts the windows show: the interface's text contract, both languages.
const std::vector<SHOWN_TEXT> shown_texts = {
    {"menu_device", "设备", "Device"},
    {"menu_language", "语言", "Language"},
    {"menu_english", "English", "English"},
    {"menu_about", "关于", "About"},
    {"label_firmware_version", "固件版本", "Version"},
    {"button_restart", "重启设备", "Restart Device "},
    {"button_factory_reset", "恢复出厂", "Reset to Factory setting"},
    {"menu_upgrade", "固件升级", "Firmware Upgrade"},
    {"label_baud", "波特率", "Baudrate"},
    {"label_parity", "校验位", "ParityBit"},
    {"label_data_bits", "数据位", "DataBit"},
    {"label_stop_bits", "停止位", "StopBit"},
    {"upgrade_label_firmware", "固件", "Firmware"},
    {"upgrade_button_start", "开始升级", "Burn"},
    {"button_ok", "确定", "OK"},
    {"button_cancel", "取消", "Cancel"},
    {"export_profile", "导出配置文件…", "Export profile…"},
    {"import_profile", "导入配置文件…", "Import profile…"},
    {"bad_profile", "无法导入该配置文件，窗口中的设置都没有改变。", "The profile cannot be imported; nothing in the window was changed."},
    {"label_port", "串口号", "SerialPort"},
    {"label_model", "型号", "Model"},
    {"group_device_info", "设备信息", "Device Information"},
    {"button_read_params", "获取设备参数", "Read Device Parameters"},
    {"button_save_params", "保存设备参数", "Save Device Parameters"},
    {"button_open_port", "打开串口", "Open Serial"},
    {"button_close_port", "关闭串口", "Close Serial"},
    {"button_send", "发送", "Send"},
    {"msg_port_opened", "打开串口：成功\r\n", "Open Serial:Success\r\n"},
    {"msg_port_unavailable",
     "串口不存在或已被占用！\r\n",
     "The target comport is in use or not existing!\r\n"},
    {"msg_port_not_open",
     "串口未打开，请先打开串口！！！\r\n",
     "The serial port is not open,please open the serial port first!!!\r\n"},
    {"msg_probe_success", "通讯成功，当前的波特率:", "Communication success,current baudrate:"},
    {"msg_probe_failed", "尝试失败\r\n", "Probe failure!\r\n"},
    {"msg_probing", "正在尝试波特率：", "Probing, try baudrate:"},
    {"msg_save_ok", "保存参数：成功\r\n", "Save parameter:success\r\n"},
    {"msg_read_ok", "获取参数：成功\r\n", "Read parameter:success\r\n"},
    {"msg_restart_ok", "重启设备：成功\r\n", "Restart device:success\r\n"},
    {"msg_reset_ok", "恢复出厂：成功\r\n", "Reset to Factory setting:success\r\n"},
    {"msg_save_failed", "保存参数：失败\r\n", "Save parameter:failure\r\n"},
    {"msg_read_failed", "获取参数：失败\r\n", "Read parameter:failure\r\n"},
    {"msg_restart_failed", "重启设备：失败\r\n", "Restart device:failure\r\n"},
    {"msg_reset_failed", "恢复出厂：失败\r\n", "Reset to Factory setting:failure\r\n"},
    {"upgrade_button_exit", "退出", "EXIT"},
    {"msg_upgrade_ok", "升级成功", "Upgrade success"},
    {"msg_upgrade_failed", "升级失败,请重新升级", "Upgrade failed"},
    {"button_clear", "清除", "Clear"},
    {"group_serial", "串口参数设置", "Serial Parameters"},
    {"group_can", "CAN参数设置", "CAN Parameters"},
    {"group_conversion", "转换参数设置", "Transform Parameters"},
    {"label_register", "寄存器", "Register"},
    {"label_frame_type", "帧类型", "Frame Type"},
    {"button_custom_baud", "自定义波特率", "Custom Baudrate"},
    {"item_custom_baud", "自定义", "customize"},
    {"column_number", "序号", "Number"},
    {"column_type", "滤波类型", "Type"},
    {"column_acceptance", "过滤验收码", "Acess Control"},
    {"column_mask", "过滤屏蔽码", "Acess Mask"},
    {"button_add", "添加", "Add"},
    {"button_modify", "更改", "Modify"},
    {"button_delete", "删除", "Delete"},
    {"msg_standard_range", "标准帧的滤波范围为0到7ff", "The filtering range of standard frames is 0 to 7ff"},
    {"msg_extended_range",
     "扩展帧的滤波范围为0到1fffffff",
     "The filtering range of the extended frames is 0 to 1fffffff"},
    {"msg_filter_limit", "添加数量最大为14组", "Add a maximum of 14 groups!"},
    {"item_standard", "标准帧", "Standard"},
    {"item_extended", "扩展帧", "Extended"},
    {"label_conversion_mode", "转换模式", "Mode"},
    {"label_conversion_direction", "转换方向", "Direction"},
    {"group_id_position", "CAN标识符在串行中的位置", "The Position of CAN ID"},
    {"label_id_length", "ID长度", "IDLength"},
    {"label_id_offset", "起始偏移", "Offset"},
    {"check_frame_info", "CAN帧信息是否转串行中", "Add Frame info in serial"},
    {"check_frame_id", "CAN帧ID是否转串行中", "Add ID in serial"},
    {"item_mode_transparent", "透明转换", "Transparent transform"},
    {"item_mode_transparent_id", "透明带ID转换", "Transform with ID"},
    {"item_mode_format", "格式转换", "Transform with format"},
    {"item_mode_modbus", "Modbus 协议转换", "Modbus"},
    {"item_mode_head_tail", "带帧头帧尾转换", "Frame With Head and Tail"},
    {"item_direction_both", "双向", "two-way"},
    {"item_direction_serial_to_can", "仅串口转CAN", "Just Serial to CAN"},
    {"item_direction_can_to_serial", "仅CAN转串口", "Just CAN to Serial"},
    {"label_expected_baud", "期望波特率", "ExpectedBaudRate"},
    {"button_advanced", "高级选项", "Advanced Options"},
    {"msg_advanced_help",
     "高级选项：如果“期望波特率”和“实际波特率”不一致，可以打开该选项来更改相位缓冲段1、相位缓冲段2和预分频，用于产生更多波特率。设置的一般原则：（同步段+ 相位缓冲段1）/（同步段+相位缓冲段1+相位缓冲段2）的值不小于0.75；预分频取值范围1至1024。",
     "Advanced option: If the \"expected baud rate\" and \"actual baud rate\" are not consistent, you can turn on this option to change the TSEG1, TSEG2, and BRP to generate more baud rates. The general principle for setting: the value of (SWJ+TSEG1)/(SWJ+TSEG1+TSEG2) should not be less than 0.75; The BRP is 1 to 1024."},
    {"label_baud_formula",
     "注:波特率=36000000/(同步段+相位缓冲段1+相位缓冲段2)/预分频",
     "Note: Baud rate=36000000/(SJW+TSEG1+TSEG2)/BRP"},
    {"label_sjw", "同步段", "SJW"},
    {"label_tseg1", "相位缓冲段1", "TSEG1"},
    {"label_tseg2", "相位缓冲段2", "TSEG2"},
    {"label_brp", "预分频", "BRP"},
    {"label_actual_baud", "实际波特率", "BaudRateResult"},
    {"msg_unsupported_baud", "不支持的波特率", "Unsupported Baud Rate"},
    {"caption_prompt", "温馨提示", "Prompt!"},
    {"msg_select_file", "请选择要升级的文件！", "Please select the file to upgrade"},
    {"msg_open_file_failed", "打开文件失败", "Fail to open file"},
    {"msg_upgrade_mode", "进入升级模式!", "Entering upgrade mode!"},
};

std::vector<std::string> all_values(const lang& l)
{
    std::vector<std::string> out;
    for (const auto& e : lang::text_entries())
        out.push_back(l.*e.text);
    return out;
}

// A record with a marker text in every entry, to see that a fill overwrites them all.
lang scribbled()
{
    lang l;
    for (const auto& e : lang::text_entries())
        l.*e.text = "stale " + std::string(e.name);
    l.lang_id = 77;
    return l;
}

TEST(lang, members_are_the_176_texts_and_lang_id_in_declaration_order)
{
    const auto entries = lang::text_entries();
    ASSERT_EQ(entries.size(), 176u);

    std::vector<std::string_view> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    std::vector<std::string_view> expected_texts;
    for (auto n : member_order)
        if (n != "lang_id")
            expected_texts.push_back(n);
    EXPECT_EQ(names, expected_texts);

    // The table follows the real layout: member addresses grow along it, and lang_id
    // sits between save_config and upgrade_target.
    const lang l;
    const auto* previous = reinterpret_cast<const char*>(&(l.*entries[0].text));
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const auto* here = reinterpret_cast<const char*>(&(l.*entries[i].text));
        EXPECT_LT(previous, here) << entries[i].name;
        previous = here;
    }
    const auto* id = reinterpret_cast<const char*>(&l.lang_id);
    EXPECT_LT(reinterpret_cast<const char*>(&l.save_config), id);
    EXPECT_LT(id, reinterpret_cast<const char*>(&l.upgrade_target));
}

TEST(lang, a_new_record_is_empty_and_current_texts_starts_empty)
{
    const lang fresh;
    for (const auto& value : all_values(fresh))
        EXPECT_EQ(value, "");
    for (const auto& value : all_values(current_texts))
        EXPECT_EQ(value, "");
}

TEST(lang, every_shown_entry_carries_its_text_in_both_languages)
{
    ASSERT_EQ(shown_texts.size(), 93u);  // the 94 shown entries less title, tested below
    lang chinese, english;
    lang::fill_chinese(chinese);
    lang::fill_english(english);
    std::set<std::string_view> seen;
    for (const auto& t : shown_texts) {
        EXPECT_TRUE(seen.insert(t.name).second) << t.name;
        const std::string* zh = chinese.find_text(t.name);
        const std::string* en = english.find_text(t.name);
        ASSERT_NE(zh, nullptr) << t.name;
        ASSERT_NE(en, nullptr) << t.name;
        EXPECT_EQ(*zh, t.chinese) << t.name;
        EXPECT_EQ(*en, t.english) << t.name;
    }
}

TEST(lang, title_is_the_caption_of_the_language_then_the_version)
{
    lang l;
    lang::fill_chinese(l);
    EXPECT_EQ(l.title, "Orlesk CAN转串口配置软件   V1.15");
    lang::fill_english(l);
    EXPECT_EQ(l.title, "CAN to Serial Port Configuration Tool   V1.15");
    EXPECT_EQ(version_text, "V1.15");
}

TEST(lang, lang_id_follows_the_fill)
{
    lang l;
    lang::fill_chinese(l);
    EXPECT_EQ(l.lang_id, 4);
    lang::fill_english(l);
    EXPECT_EQ(l.lang_id, 9);
    lang::fill_chinese(l);
    EXPECT_EQ(l.lang_id, 4);
}

TEST(lang, a_fill_overwrites_every_entry_whatever_came_before)
{
    lang chinese, english;
    lang::fill_chinese(chinese);
    lang::fill_english(english);

    struct {
        const char* what;
        void (*first)(lang&);
        void (*second)(lang&);
        const lang& expected;
    } cases[] = {
        {"english then chinese", lang::fill_english, lang::fill_chinese, chinese},
        {"chinese then english", lang::fill_chinese, lang::fill_english, english},
        {"chinese twice", lang::fill_chinese, lang::fill_chinese, chinese},
        {"english twice", lang::fill_english, lang::fill_english, english},
    };
    for (const auto& c : cases) {
        lang l = scribbled();
        c.first(l);
        c.second(l);
        EXPECT_EQ(all_values(l), all_values(c.expected)) << c.what;
        EXPECT_EQ(l.lang_id, c.expected.lang_id) << c.what;
    }

    // No entry is left with a text from before the fill, shown or not.
    for (auto fill : {lang::fill_chinese, lang::fill_english}) {
        lang l = scribbled();
        fill(l);
        for (const auto& e : lang::text_entries())
            EXPECT_EQ((l.*e.text).find("stale"), std::string::npos) << e.name;
    }
}

TEST(lang, find_text_names_only_text_members)
{
    lang l;
    lang::fill_english(l);
    EXPECT_EQ(l.find_text("button_send"), &l.button_send);
    EXPECT_EQ(l.find_text("lang_id"), nullptr);
    EXPECT_EQ(l.find_text("no_such_entry"), nullptr);
    EXPECT_EQ(l.find_text(""), nullptr);
}

}  // namespace
}  // namespace corvel
