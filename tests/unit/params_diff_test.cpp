// The comparison of configurations: which fields differ, named as the profile names them,
// with readable values and captions in both languages; and what a profile would change on a
// module, looking only at the fields the profile names.
#include "profile/params_diff.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "timing/bit_timing.hpp"
#include "profile/params_json.hpp"
#include "tests/support/sample_params.hpp"

namespace corvel {

// Rows in failure messages as text.
void PrintTo(const FIELD_DIFFERENCE& d, std::ostream* out)
{
    *out << d.field << ": " << d.first << " | " << d.second << " (" << d.caption_chinese << ", " << d.caption_english
         << "; " << d.first_chinese << " | " << d.second_chinese << ")";
}

namespace {

using nlohmann::json;

// The virtual module's factory configuration: 9600 8N1, CAN 250k, identifier 0x123.
DEVICE_PARAMS module_record() { return factory_record(); }

std::string rows_text(const std::vector<FIELD_DIFFERENCE>& rows)
{
    std::string text;
    for (const FIELD_DIFFERENCE& d : rows)
        text += d.field + ": " + d.first + " | " + d.second + "\n";
    return text;
}

TEST(params_diff, each_changed_field_is_one_row_with_readable_values_and_captions_in_both_languages)
{
    struct CASE {
        void (*change)(DEVICE_PARAMS&);
        FIELD_DIFFERENCE row;
    };
    const CASE cases[] = {
        {[](DEVICE_PARAMS& p) { p.uart_rate_code = 11; },
         {"uart_rate_code", "9600 bit/s", "115200 bit/s", "串口波特率", "Serial baud rate", "9600 bit/s", "115200 bit/s"}},
        {[](DEVICE_PARAMS& p) { p.uart_rate_code = 20; },
         {"uart_rate_code", "9600 bit/s", "code 20", "串口波特率", "Serial baud rate", "9600 bit/s", "代码 20"}},
        {[](DEVICE_PARAMS& p) { p.uart_parity_code = 2; },
         {"uart_parity_code", "none", "even", "串口校验位", "Serial parity", "NONE", "EVEN"}},
        {[](DEVICE_PARAMS& p) { p.uart_stop_code = 2; }, {"uart_stop_code", "1", "1.5", "串口停止位", "Serial stop bits", "1", "1.5"}},
        {[](DEVICE_PARAMS& p) { p.uart_reserved = 0x5A; }, {"uart_reserved", "0", "90", "串口保留字节", "Serial reserved byte", "0", "90"}},
        {[](DEVICE_PARAMS& p) { p.can_rate_code = 8; }, {"can_rate_code", "250 kbit/s", "100 kbit/s", "CAN波特率", "CAN bit rate", "250 kbit/s", "100 kbit/s"}},
        {[](DEVICE_PARAMS& p) { p.can_rate_code = CUSTOM_RATE_CODE; },
         {"can_rate_code", "250 kbit/s", "250 kbit/s (custom timing)", "CAN波特率", "CAN bit rate", "250 kbit/s",
          "250 kbit/s（自定义定时）"}},
        {[](DEVICE_PARAMS& p) { p.brp = 10; }, {"brp", "9", "10", "预分频", "BRP", "9", "10"}},
        {[](DEVICE_PARAMS& p) { p.can_id = 0x18FF50E5; }, {"can_id", "0x123", "0x18FF50E5", "CAN标识符", "CAN ID", "0x123", "0x18FF50E5"}},
        {[](DEVICE_PARAMS& p) { p.frame_type = 4; }, {"frame_type", "Standard", "Extended", "帧类型", "Frame type", "标准帧", "扩展帧"}},
        {[](DEVICE_PARAMS& p) { p.conv_mode = 3; },
         {"conv_mode", "Transparent transform", "Transform with format", "转换模式", "Conversion mode", "透明转换", "格式转换"}},
        {[](DEVICE_PARAMS& p) { p.conv_direction = 9; },
         {"conv_direction", "two-way", "code 9", "转换方向", "Conversion direction", "双向", "代码 9"}},
        {[](DEVICE_PARAMS& p) { p.id_length = 2; }, {"id_length", "4", "2", "ID长度", "ID length", "4", "2"}},
        {[](DEVICE_PARAMS& p) { p.filters[0].type = 0; },
         {"filters[0].type", "Standard", "Disabled", "滤波器1 滤波类型", "Filter 1 type", "标准帧", "禁止"}},
        {[](DEVICE_PARAMS& p) { p.filters[13].acceptance = 0x1FFFFFFF; },
         {"filters[13].acceptance", "0x0", "0x1FFFFFFF", "滤波器14 过滤验收码", "Filter 14 acceptance code", "0x0",
          "0x1FFFFFFF"}},
        {[](DEVICE_PARAMS& p) { p.filters[3].mask = 0x7FF; },
         {"filters[3].mask", "0x0", "0x7FF", "滤波器4 过滤屏蔽码", "Filter 4 mask", "0x0", "0x7FF"}},
    };
    for (const CASE& c : cases) {
        DEVICE_PARAMS changed = module_record();
        c.change(changed);
        const std::vector<FIELD_DIFFERENCE> rows = params_differences(module_record(), changed);
        ASSERT_EQ(rows.size(), 1u) << rows_text(rows);
        EXPECT_EQ(rows[0], c.row) << rows_text(rows);
        // The other way round, the same row with its values swapped.
        const std::vector<FIELD_DIFFERENCE> back = params_differences(changed, module_record());
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].first, c.row.second);
        EXPECT_EQ(back[0].second, c.row.first);
        EXPECT_EQ(back[0].first_chinese, c.row.second_chinese);
        EXPECT_EQ(back[0].second_chinese, c.row.first_chinese);
    }
}

TEST(params_diff, the_identity_and_the_register_view_are_no_configuration)
{
    DEVICE_PARAMS other = module_record();
    other.model = "OTHER";
    other.fw_version = "V9";
    other.serial_no = {9, 9, 9, 9, 9, 9};
    other.register_view = 0x01020300;
    EXPECT_TRUE(params_differences(module_record(), other).empty());
    EXPECT_TRUE(params_differences(module_record(), module_record()).empty());

    // Several changes come in the profile's order; a list of fields limits them.
    other.can_id = 5;
    other.uart_rate_code = 2;
    other.filters[2].type = 1;
    EXPECT_EQ(rows_text(params_differences(module_record(), other)),
              "uart_rate_code: 9600 bit/s | 1200 bit/s\ncan_id: 0x123 | 0x5\nfilters[2].type: Disabled | Standard\n");
    EXPECT_EQ(rows_text(params_differences(module_record(), other, {"can_id", "filters[2].mask"})),
              "can_id: 0x123 | 0x5\n");
}

TEST(params_diff, a_profile_names_its_codes_readable_forms_and_filter_keys)
{
    struct CASE {
        const char* file;
        std::set<std::string> fields;
    };
    const CASE cases[] = {
        {R"({"can_id": 5})", {"can_id"}},
        {R"({"can_id_hex": "0x5", "uart_rate": 115200, "uart_parity": "odd"})",
         {"can_id", "uart_rate_code", "uart_parity_code"}},
        {R"({"can_rate": 500, "conv_mode_name": "Modbus", "frame": "Extended"})", {"can_rate_code", "conv_mode", "frame_type"}},
        {R"({"model": "X", "serial_no": "000000000000", "register_view": 0})", {}},
        {R"({"filters": [{}, {"type_name": "Standard", "mask_hex": "0x1"}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                        {"acceptance": 3}]})",
         {"filters[1].type", "filters[1].mask", "filters[13].acceptance"}},
        {"[1, 2]", {}},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(named_fields(json::parse(c.file)), c.fields) << c.file;
}

TEST(params_diff, a_file_is_compared_only_where_it_names_a_field)
{
    // What read printed of the module compares equal, whatever else it holds.
    std::vector<FIELD_DIFFERENCE> rows;
    std::string error;
    ASSERT_TRUE(file_differences(json::parse(params_to_json(module_record()).dump()), module_record(), rows, error));
    EXPECT_TRUE(rows.empty()) << rows_text(rows);

    struct CASE {
        const char* file;
        const char* rows;
    };
    const CASE cases[] = {
        {R"({"can_id": 291})", ""},  // the module's own value
        {R"({"can_id_hex": "0x555", "uart_rate": 115200, "model": "ELSEWHERE"})",
         "uart_rate_code: 9600 bit/s | 115200 bit/s\ncan_id: 0x123 | 0x555\n"},
        {R"({"can_rate": 500, "conv_mode": 1, "conv_direction_name": "Just CAN to Serial"})",
         "can_rate_code: 250 kbit/s | 500 kbit/s\nconv_direction: two-way | Just CAN to Serial\n"},
        {R"({"filters": [{"type": 1}, {"mask": 0}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})",
         "filters[1].mask: 0x1FFF0000 | 0x0\n"},
    };
    for (const CASE& c : cases) {
        ASSERT_TRUE(file_differences(json::parse(c.file), module_record(), rows, error)) << c.file << ": " << error;
        EXPECT_EQ(rows_text(rows), c.rows) << c.file;
    }

    // A file a save would refuse is refused here too, with the same reason.
    EXPECT_FALSE(file_differences(json::parse(R"({"can_rate_code": 2, "can_rate": 250})"), module_record(), rows, error));
    EXPECT_EQ(error.rfind("can_rate_code 2 and can_rate 250 disagree", 0), 0u) << error;
}

}  // namespace
}  // namespace corvel
