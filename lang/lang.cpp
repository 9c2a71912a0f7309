#include "lang/lang.hpp"

#include <utility>

#include <iterator>

namespace corvel {

lang current_texts;

namespace {

// The texts that the windows of this system show, in member order. title is built from
// its language's caption and version_text; the entries missing here are left empty.
struct TEXT_ROW {
    std::string lang::*text;
    const char* chinese;
    const char* english;
};

const TEXT_ROW shown_texts[] = {
    {&lang::menu_device, "设备", "Device"},
    {&lang::menu_language, "语言", "Language"},
    {&lang::menu_english, "English", "English"},
    {&lang::menu_about, "关于", "About"},
    {&lang::label_firmware_version, "固件版本", "Version"},
    {&lang::button_restart, "重启设备", "Restart Device "},
    {&lang::button_factory_reset, "恢复出厂", "Reset to Factory setting"},
    {&lang::menu_upgrade, "固件升级", "Firmware Upgrade"},
    {&lang::label_baud, "波特率", "Baudrate"},
    {&lang::label_parity, "校验位", "ParityBit"},
    {&lang::label_data_bits, "数据位", "DataBit"},
    {&lang::label_stop_bits, "停止位", "StopBit"},
    {&lang::upgrade_label_firmware, "固件", "Firmware"},
    {&lang::upgrade_button_start, "开始升级", "Burn"},
    {&lang::button_ok, "确定", "OK"},
    {&lang::button_cancel, "取消", "Cancel"},
    {&lang::export_profile, "导出配置文件…", "Export profile…"},
    {&lang::import_profile, "导入配置文件…", "Import profile…"},
    {&lang::bad_profile, "无法导入该配置文件，窗口中的设置都没有改变。", "The profile cannot be imported; nothing in the window was changed."},
    {&lang::label_port, "串口号", "SerialPort"},
    {&lang::label_model, "型号", "Model"},
    {&lang::group_device_info, "设备信息", "Device Information"},
    {&lang::button_read_params, "获取设备参数", "Read Device Parameters"},
    {&lang::button_save_params, "保存设备参数", "Save Device Parameters"},
    {&lang::button_open_port, "打开串口", "Open Serial"},
    {&lang::button_close_port, "关闭串口", "Close Serial"},
    {&lang::button_send, "发送", "Send"},
    {&lang::msg_port_opened, "打开串口：成功\r\n", "Open Serial:Success\r\n"},
    {&lang::msg_port_unavailable,
     "串口不存在或已被占用！\r\n",
     "The target comport is in use or not existing!\r\n"},
    {&lang::msg_port_not_open,
     "串口未打开，请先打开串口！！！\r\n",
     "The serial port is not open,please open the serial port first!!!\r\n"},
    {&lang::msg_probe_success, "通讯成功，当前的波特率:", "Communication success,current baudrate:"},
    {&lang::msg_probe_failed, "尝试失败\r\n", "Probe failure!\r\n"},
    {&lang::msg_probing, "正在尝试波特率：", "Probing, try baudrate:"},
    {&lang::msg_save_ok, "保存参数：成功\r\n", "Save parameter:success\r\n"},
    {&lang::msg_read_ok, "获取参数：成功\r\n", "Read parameter:success\r\n"},
    {&lang::msg_restart_ok, "重启设备：成功\r\n", "Restart device:success\r\n"},
    {&lang::msg_reset_ok, "恢复出厂：成功\r\n", "Reset to Factory setting:success\r\n"},
    {&lang::msg_save_failed, "保存参数：失败\r\n", "Save parameter:failure\r\n"},
    {&lang::msg_read_failed, "获取参数：失败\r\n", "Read parameter:failure\r\n"},
    {&lang::msg_restart_failed, "重启设备：失败\r\n", "Restart device:failure\r\n"},
    {&lang::msg_reset_failed, "恢复出厂：失败\r\n", "Reset to Factory setting:failure\r\n"},
    {&lang::upgrade_button_exit, "退出", "EXIT"},
    {&lang::msg_upgrade_ok, "升级成功", "Upgrade success"},
    {&lang::msg_upgrade_failed, "升级失败,请重新升级", "Upgrade failed"},
    {&lang::button_clear, "清除", "Clear"},
    {&lang::group_serial, "串口参数设置", "Serial Parameters"},
    {&lang::group_can, "CAN参数设置", "CAN Parameters"},
    {&lang::group_conversion, "转换参数设置", "Transform Parameters"},
    {&lang::label_register, "寄存器", "Register"},
    {&lang::label_frame_type, "帧类型", "Frame Type"},
    {&lang::button_custom_baud, "自定义波特率", "Custom Baudrate"},
    {&lang::item_custom_baud, "自定义", "customize"},
    {&lang::column_number, "序号", "Number"},
    {&lang::column_type, "滤波类型", "Type"},
    {&lang::column_acceptance, "过滤验收码", "Acess Control"},
    {&lang::column_mask, "过滤屏蔽码", "Acess Mask"},
    {&lang::button_add, "添加", "Add"},
    {&lang::button_modify, "更改", "Modify"},
    {&lang::button_delete, "删除", "Delete"},
    {&lang::msg_standard_range,
     "标准帧的滤波范围为0到7ff",
     "The filtering range of standard frames is 0 to 7ff"},
    {&lang::msg_extended_range,
     "扩展帧的滤波范围为0到1fffffff",
     "The filtering range of the extended frames is 0 to 1fffffff"},
    {&lang::msg_filter_limit, "添加数量最大为14组", "Add a maximum of 14 groups!"},
    {&lang::item_standard, "标准帧", "Standard"},
    {&lang::item_extended, "扩展帧", "Extended"},
    {&lang::label_conversion_mode, "转换模式", "Mode"},
    {&lang::label_conversion_direction, "转换方向", "Direction"},
    {&lang::group_id_position, "CAN标识符在串行中的位置", "The Position of CAN ID"},
    {&lang::label_id_length, "ID长度", "IDLength"},
    {&lang::label_id_offset, "起始偏移", "Offset"},
    {&lang::check_frame_info, "CAN帧信息是否转串行中", "Add Frame info in serial"},
    {&lang::check_frame_id, "CAN帧ID是否转串行中", "Add ID in serial"},
    {&lang::item_mode_transparent, "透明转换", "Transparent transform"},
    {&lang::item_mode_transparent_id, "透明带ID转换", "Transform with ID"},
    {&lang::item_mode_format, "格式转换", "Transform with format"},
    {&lang::item_mode_modbus, "Modbus 协议转换", "Modbus"},
    {&lang::item_mode_head_tail, "带帧头帧尾转换", "Frame With Head and Tail"},
    {&lang::item_direction_both, "双向", "two-way"},
    {&lang::item_direction_serial_to_can, "仅串口转CAN", "Just Serial to CAN"},
    {&lang::item_direction_can_to_serial, "仅CAN转串口", "Just CAN to Serial"},
    {&lang::label_expected_baud, "期望波特率", "ExpectedBaudRate"},
    {&lang::button_advanced, "高级选项", "Advanced Options"},
    {&lang::msg_advanced_help,
     "高级选项：如果“期望波特率”和“实际波特率”不一致，可以打开该选项来更改相位缓冲段1、相位缓冲段2和预分频，用于产生更多波特率。设置的一般原则：（同步段+ 相位缓冲段1）/（同步段+相位缓冲段1+相位缓冲段2）的值不小于0.75；预分频取值范围1至1024。",
     "Advanced option: If the \"expected baud rate\" and \"actual baud rate\" are not consistent, you can turn on this option to change the TSEG1, TSEG2, and BRP to generate more baud rates. The general principle for setting: the value of (SWJ+TSEG1)/(SWJ+TSEG1+TSEG2) should not be less than 0.75; The BRP is 1 to 1024."},
    {&lang::label_baud_formula,
     "注:波特率=36000000/(同步段+相位缓冲段1+相位缓冲段2)/预分频",
     "Note: Baud rate=36000000/(SJW+TSEG1+TSEG2)/BRP"},
    {&lang::label_sjw, "同步段", "SJW"},
    {&lang::label_tseg1, "相位缓冲段1", "TSEG1"},
    {&lang::label_tseg2, "相位缓冲段2", "TSEG2"},
    {&lang::label_brp, "预分频", "BRP"},
    {&lang::label_actual_baud, "实际波特率", "BaudRateResult"},
    {&lang::msg_unsupported_baud, "不支持的波特率", "Unsupported Baud Rate"},
    {&lang::caption_prompt, "温馨提示", "Prompt!"},
    {&lang::msg_select_file, "请选择要升级的文件！", "Please select the file to upgrade"},
    {&lang::msg_open_file_failed, "打开文件失败", "Fail to open file"},
    {&lang::msg_upgrade_mode, "进入升级模式!", "Entering upgrade mode!"},
};

constexpr std::string_view title_chinese = "Orlesk CAN转串口配置软件   ";
constexpr std::string_view title_english = "CAN to Serial Port Configuration Tool   ";

constexpr lang::TEXT_ENTRY all_texts[] = {
#define CORVEL_LANG_TEXT_ENTRY(name) {#name, &lang::name},
    CORVEL_LANG_MEMBERS(CORVEL_LANG_TEXT_ENTRY)
#undef CORVEL_LANG_TEXT_ENTRY
};
static_assert(std::size(all_texts) == 176);

}  // namespace

interface_language language_of_setting(std::string_view value)
{
    return value.starts_with('c') ? interface_language::chinese : interface_language::english;
}

std::string_view setting_of_language(interface_language language)
{
    return language == interface_language::chinese ? "c" : "e";
}

void lang::fill(lang& target, interface_language language)
{
    for (const auto& entry : all_texts)
        (target.*entry.text).clear();
    const bool chinese = language == interface_language::chinese;
    for (const auto& row : shown_texts)
        target.*row.text = chinese ? row.chinese : row.english;
    target.title = text_in(&lang::title, language);
    target.language = language;
}

std::string lang::text_in(std::string lang::*entry, interface_language language)
{
    const bool chinese = language == interface_language::chinese;
    if (entry == &lang::title)
        return std::string(chinese ? title_chinese : title_english) + std::string(version_text);
    for (const auto& row : shown_texts)
        if (row.text == entry)
            return chinese ? row.chinese : row.english;
    return {};
}

void lang::fill_chinese(lang& target) { fill(target, interface_language::chinese); }

void lang::fill_english(lang& target) { fill(target, interface_language::english); }

std::span<const lang::TEXT_ENTRY> lang::text_entries() { return all_texts; }

}  // namespace corvel
