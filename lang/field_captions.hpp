// The captions of the configuration's fields in both languages, for lists that name fields
// one by one (the comparison of two configurations). A field is named as the profile names
// it: "can_id", "filters[3].mask"; the captions say what the window's groups and columns say.
#pragma once

#include <string_view>

#include "lang/added_texts.hpp"

namespace corvel {

struct FIELD_CAPTION {
    std::string_view field;
    ADDED_TEXT caption;
};

inline constexpr FIELD_CAPTION FIELD_CAPTIONS[] = {
    {"uart_rate_code", {"串口波特率", "Serial baud rate"}},
    {"uart_parity_code", {"串口校验位", "Serial parity"}},
    {"uart_data_bits", {"串口数据位", "Serial data bits"}},
    {"uart_stop_code", {"串口停止位", "Serial stop bits"}},
    {"uart_reserved", {"串口保留字节", "Serial reserved byte"}},
    {"can_rate_code", {"CAN波特率", "CAN bit rate"}},
    {"sjw_index", {"同步段", "SJW"}},
    {"tseg1_index", {"相位缓冲段1", "TSEG1"}},
    {"tseg2_index", {"相位缓冲段2", "TSEG2"}},
    {"brp", {"预分频", "BRP"}},
    {"can_id", {"CAN标识符", "CAN ID"}},
    {"frame_type", {"帧类型", "Frame type"}},
    {"filter_enable", {"滤波使能", "Filter enable"}},
    {"conv_mode", {"转换模式", "Conversion mode"}},
    {"conv_direction", {"转换方向", "Conversion direction"}},
    {"carry_frame_info", {"CAN帧信息转入串行", "Frame info in serial"}},
    {"carry_frame_id", {"CAN帧ID转入串行", "Frame ID in serial"}},
    {"id_offset", {"ID起始偏移", "ID offset"}},
    {"id_length", {"ID长度", "ID length"}},
};

// The fields of filter entry k; %1 is k + 1, the number the filter list shows.
inline constexpr ADDED_TEXT CAPTION_FILTER_TYPE{"滤波器%1 滤波类型", "Filter %1 type"};
inline constexpr ADDED_TEXT CAPTION_FILTER_ACCEPTANCE{"滤波器%1 过滤验收码", "Filter %1 acceptance code"};
inline constexpr ADDED_TEXT CAPTION_FILTER_MASK{"滤波器%1 过滤屏蔽码", "Filter %1 mask"};

}  // namespace corvel
