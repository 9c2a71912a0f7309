// The configuration as corvel prints and takes it: what read prints goes back through save
// unchanged, a partial file changes only what it names, a readable form stands for its code
// or must agree with it, and what the record cannot hold is refused naming the field.
#include "profile/params_json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/user_file.hpp"
#include "tests/support/sample_params.hpp"

namespace corvel {
namespace {

using nlohmann::json;

// A record with values outside the window's lists (data bits 7, an offset of 2, mode 6, a
// disabled filter holding codes), custom timing and every field different from zero.
DEVICE_PARAMS sample()
{
    DEVICE_PARAMS p;
    p.model = "CVL-1";
    p.fw_version = "1.02";
    p.serial_no = {0x01, 0x02, 0xA0, 0xB0, 0xCD, 0xEF};
    p.uart_rate_code = 11;
    p.uart_parity_code = 2;
    p.uart_data_bits = 7;
    p.uart_stop_code = 3;
    p.uart_reserved = 0x5A;
    p.can_rate_code = 50;
    p.sjw_index = 0;
    p.tseg1_index = 12;
    p.tseg2_index = 1;
    p.brp = 9;
    p.register_view = 0x000C01AB;
    p.can_id = 0xFFFFFFFF;
    p.frame_type = 4;
    p.filter_enable = 2;
    p.conv_mode = 6;
    p.conv_direction = 3;
    p.carry_frame_info = 2;
    p.carry_frame_id = 1;
    p.id_offset = 2;
    p.id_length = 4;
    p.filters[0] = {1, 0x7FF, 0x7FF};
    p.filters[5] = {0, 0x55, 0x66};
    p.filters[13] = {2, 0x1FFFFFFF, 0x12345};
    return p;
}

// Another module's record: what a save starts from.
DEVICE_PARAMS other_module()
{
    DEVICE_PARAMS p = factory_record();
    p.serial_no = {1, 2, 3, 4, 5, 6};
    p.filters[0] = {};  // disabled
    return p;
}

json printed(const DEVICE_PARAMS& p) { return json::parse(params_to_json(p).dump()); }

// The record save writes for `file` over `module`; fails the test when the file is refused.
DEVICE_PARAMS merged(const json& file, const DEVICE_PARAMS& module = other_module())
{
    std::string error;
    EXPECT_TRUE(check_config(file, error)) << error;
    DEVICE_PARAMS out;
    EXPECT_TRUE(merge_config(file, module, out, error)) << file.dump() << "\n" << error;
    return out;
}

// The message of a refused file (checked with and without the module), empty when taken.
std::string refusal(const json& file, const DEVICE_PARAMS& module = other_module())
{
    std::string checked;
    std::string merged_error;
    const bool ok = check_config(file, checked);
    DEVICE_PARAMS out = module;
    const bool merged_ok = merge_config(file, module, out, merged_error);
    EXPECT_TRUE(ok || !merged_ok) << "refused alone but taken with the module: " << checked;
    if (!merged_ok) {
        EXPECT_EQ(out, module) << "a refused file leaves the record alone";
    }
    return merged_error;
}

TEST(params_json, what_read_prints_saves_back_unchanged)
{
    const DEVICE_PARAMS p = sample();
    const json j = printed(p);
    EXPECT_EQ(j["serial_no"], "0102a0b0cdef");
    EXPECT_EQ(j["uart_rate"], 115200);
    EXPECT_EQ(j["uart_parity"], "even");
    EXPECT_EQ(j["uart_stop_bits"], "2");
    EXPECT_EQ(j["can_rate"], 250.0);
    EXPECT_EQ(j["filters"].size(), 14u);
    EXPECT_EQ(j["filters"][5]["type_name"], "Disabled");
    EXPECT_FALSE(j.contains("conv_mode_name")) << "mode 6 has no name";

    // Over another module, every configuration field is the file's; the identity and the
    // register view stay the module's.
    DEVICE_PARAMS expected = p;
    const DEVICE_PARAMS module = other_module();
    expected.model = module.model;
    expected.fw_version = module.fw_version;
    expected.serial_no = module.serial_no;
    expected.register_view = module.register_view;
    EXPECT_EQ(merged(j, module), expected);
}

TEST(params_json, readable_forms_of_codes_in_english)
{
    DEVICE_PARAMS p = other_module();
    const json fixed = printed(p);
    EXPECT_EQ(fixed["can_rate"], 250);
    EXPECT_EQ(fixed["frame"], "Standard");
    EXPECT_EQ(fixed["conv_mode_name"], "Transparent transform");
    EXPECT_EQ(fixed["filters"][0]["type_name"], "Disabled");
    EXPECT_EQ(fixed["filters"][1]["type_name"], "Extended");
    EXPECT_EQ(fixed["filters"][1]["acceptance_hex"], "0x18FF0000");
    p.can_rate_code = 13;
    EXPECT_EQ(printed(p)["can_rate"], 666);
    p.can_rate_code = 50;
    p.brp = 7;  // 36000 / 16 / 7 = 321.428...
    EXPECT_EQ(printed(p)["can_rate"], 321.43);
    p.brp = 0;
    EXPECT_FALSE(printed(p).contains("can_rate")) << "no rate without a prescaler";
}

TEST(params_json, a_partial_file_changes_only_what_it_names)
{
    const DEVICE_PARAMS module = sample();
    DEVICE_PARAMS expected = module;
    expected.can_id = 0x18FF50E5;
    expected.filters[5].type = 1;
    json file = {{"can_id", "0x18FF50E5"}, {"filters", json::array()}};
    for (int k = 0; k < 14; ++k)
        file["filters"].push_back(json::object());
    file["filters"][5] = {{"type", 1}};
    EXPECT_EQ(merged(file, module), expected);
    EXPECT_EQ(merged(json::object(), module), module);
}

TEST(params_json, a_readable_form_alone_sets_its_code)
{
    struct CASE {
        json file;
        std::uint32_t (*get)(const DEVICE_PARAMS&);
        std::uint32_t expected;
    };
    const CASE cases[] = {
        {{{"uart_rate", 115200}}, [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.uart_rate_code; }, 11},
        {{{"uart_parity", "EVEN"}}, [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.uart_parity_code; }, 2},
        {{{"uart_stop_bits", 1.5}}, [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.uart_stop_code; }, 2},
        {{{"can_rate", 500}}, [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.can_rate_code; }, 12},
        {{{"can_id_hex", "18ff50e5"}}, [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.can_id; }, 0x18FF50E5},
        {{{"frame", "extended"}}, [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.frame_type; }, 4},
        {{{"conv_mode_name", "Modbus"}}, [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.conv_mode; }, 4},
        {{{"conv_direction_name", "Just CAN to Serial"}},
         [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.conv_direction; }, 3},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(c.get(merged(c.file)), c.expected) << c.file.dump();

    json filters = json::array();
    for (int k = 0; k < 14; ++k)
        filters.push_back(json::object());
    filters[3] = {{"type_name", "Standard"}, {"acceptance_hex", "0x7FF"}, {"mask_hex", "0x700"}};
    EXPECT_EQ(merged({{"filters", filters}}).filters[3], (FILTER_ENTRY{1, 0x7FF, 0x700}));
}

TEST(params_json, a_readable_form_that_disagrees_with_its_code_is_refused_naming_both)
{
    struct CASE {
        const char* pointer;  // JSON pointer of the readable form to change in the printed file
        json value;
        const char* code;     // the code the message names
    };
    const CASE cases[] = {
        {"/uart_rate", 9600, "uart_rate_code 11"},
        {"/uart_parity", "odd", "uart_parity_code 2"},
        {"/uart_stop_bits", "1", "uart_stop_code 3"},
        {"/can_id_hex", "0x123", "can_id 0xFFFFFFFF"},
        {"/frame", "Standard", "frame_type 4"},
        {"/conv_direction_name", "two-way", "conv_direction 3"},
        {"/filters/0/type_name", "Extended", "filters[0].type 1"},
        {"/filters/0/acceptance_hex", "0x7FE", "filters[0].acceptance 0x7FF"},
        {"/filters/13/mask_hex", "0x0", "filters[13].mask 0x12345"},
        {"/can_rate", 500, "the custom timing"},
        {"/register_view", 0x000D0100, "tseg1_index 12"},
    };
    const json good = printed(sample());
    for (const CASE& c : cases) {
        json j = good;
        j[json::json_pointer(c.pointer)] = c.value;
        const std::string error = refusal(j);
        EXPECT_NE(error.find(c.code), std::string::npos) << c.pointer << ": " << error;
        EXPECT_NE(error.find("disagree"), std::string::npos) << error;
    }
    // A fixed code and a rate of another entry of the list.
    EXPECT_NE(refusal({{"can_rate_code", 0}, {"can_rate", 500}}).find("can_rate_code 0 is 250 kbit/s"),
              std::string::npos);
}

TEST(params_json, checks_that_need_the_modules_timing_wait_for_it)
{
    // can_rate with the custom code but without the timing: the module's timing decides.
    const json file = {{"can_rate_code", 50}, {"can_rate", 250}};
    std::string error;
    EXPECT_TRUE(check_config(file, error)) << error;
    DEVICE_PARAMS module = other_module();  // 36000 / 16 / 9 = 250
    EXPECT_EQ(merged(file, module).can_rate_code, 50);
    module.brp = 10;
    EXPECT_NE(refusal(file, module).find("give 225 kbit/s"), std::string::npos);

    const json view = {{"register_view", 0x000C0100}};
    EXPECT_TRUE(check_config(view, error)) << error;
    EXPECT_EQ(merged(view, other_module()), other_module());
    module.tseg1_index = 11;
    EXPECT_NE(refusal(view, module).find("register_view 0xC0100"), std::string::npos);
}

TEST(params_json, what_the_record_cannot_hold_is_refused_naming_the_field)
{
    struct CASE {
        const char* pointer;
        json value;
        const char* said;  // how the message starts
    };
    const CASE cases[] = {
        {"/uart_rate_code", 256, "uart_rate_code: 256 does not fit the field (largest 255)"},
        {"/brp", 65536, "brp: 65536 does not fit"},
        {"/can_id", 0x100000000LL, "can_id: 0x100000000 does not fit the field (largest 0xFFFFFFFF)"},
        {"/can_id", -1, "can_id: -1 is not a whole number"},
        {"/can_id", "0xG", "can_id: \"0xG\" is not a whole number"},
        {"/conv_mode", 1.5, "conv_mode: 1.5 is not a whole number"},
        {"/uart_rate", 12345, "uart_rate: 12345 is not one of the module's rates"},
        {"/uart_parity", "mark", "uart_parity: \"mark\" is not one of \"none\", \"even\" or \"odd\""},
        {"/can_rate", "250k  bps", "can_rate: \"250k  bps\" is not a number of kbit/s"},
        {"/can_id_hex", 291, "can_id_hex: 291 is not a hexadecimal text"},
        {"/model", 5, "model: 5 is not a text"},
        {"/filters/0/acceptance", 0x100000000LL, "filters[0].acceptance: 0x100000000 does not fit"},
        {"/filters/2/type_name", "禁止", "filters[2].type_name: \"禁止\" is not one of"},
        {"/filters/4", 7, "filters[4]: 7 is not an object"},
        {"/filters", json::array(), "filters: must be a list of 14 entries"},
    };
    const json good = printed(sample());
    for (const CASE& c : cases) {
        json j = good;
        j.erase("can_rate");  // so that a changed code does not disagree with it
        j[json::json_pointer(c.pointer)] = c.value;
        EXPECT_EQ(refusal(j).rfind(c.said, 0), 0u) << c.pointer << ": " << refusal(j);
    }
    // Without a code, a rate outside the list cannot say which code it means.
    EXPECT_EQ(refusal({{"can_rate", 300}}).rfind("can_rate: 300 is not a rate of the list (10, 15, 20", 0), 0u);
    std::string error;
    EXPECT_FALSE(check_config(json::array(), error));
}

TEST(params_json, an_unknown_key_is_refused_with_the_closest_valid_name)
{
    struct CASE {
        const char* pointer;
        const char* said;
    };
    const CASE cases[] = {
        {"/can_idd", "can_idd: not a configuration field (did you mean can_id?)"},
        {"/CAN_ID", "CAN_ID: not a configuration field (did you mean can_id?)"},
        {"/can_rat", "can_rat: not a configuration field (did you mean can_rate?)"},
        {"/filters/3/mask_hx", "filters[3].mask_hx: not a configuration field (did you mean filters[3].mask_hex?)"},
    };
    for (const CASE& c : cases) {
        json j = printed(sample());
        j[json::json_pointer(c.pointer)] = 1;
        EXPECT_EQ(refusal(j), c.said);
    }
}

TEST(params_json, the_text_must_be_json_with_each_key_once)
{
    struct CASE {
        const char* text;
        const char* said;
    };
    const CASE cases[] = {
        {"{ not json", "not valid JSON: parse error at line 1, column 4"},
        {R"({"can_id": 1, "can_id": 2})", "can_id: given twice in one object"},
        {R"({"filters": [{"mask": 1, "mask": 1}]})", "mask: given twice in one object"},
        {"", "not valid JSON"},
    };
    for (const CASE& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_config_text(c.text, error).has_value()) << c.text;
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
    }
    std::string error;
    const auto j = parse_config_text(R"({"a": {"x": 1}, "b": {"x": 2}})", error);
    ASSERT_TRUE(j.has_value()) << "the same key in two objects is fine: " << error;
}

// The window shows a refusal in its language: every kind of refusal has its Chinese words,
// with the keys and values as the file writes them.
TEST(params_json, a_refusal_is_given_in_chinese_too)
{
    struct CASE {
        const char* text;
        const char* chinese;
        const char* english;  // how the English one starts (the command line's, tested above)
    };
    const CASE cases[] = {
        {R"({"can_idd": 5})", "can_idd：不是配置字段（是不是想写 can_id？）", "can_idd: not a configuration field"},
        {R"({"can_id": "five"})", "can_id：\"five\" 不是从 0 起的整数（也不是这样一个数的文本，例如 \"0x1F\"）",
         "can_id: \"five\" is not a whole number"},
        {R"({"brp": 65536})", "brp：65536 超出了该字段的范围（最大 65535）", "brp: 65536 does not fit"},
        {R"({"uart_parity": "mark"})", "uart_parity：\"mark\" 不是以下之一：\"none\"、\"even\" 或 \"odd\"",
         "uart_parity: \"mark\" is not one of"},
        {R"({"can_id_hex": "0x1FFFFFFFFF"})", "can_id_hex：\"0x1FFFFFFFFF\" 超出了该字段的范围（最大 0xFFFFFFFF）",
         "can_id_hex: \"0x1FFFFFFFFF\" does not fit"},
        {R"({"can_id": 5, "can_id_hex": "0x6"})",
         "can_id 0x5 与 can_id_hex \"0x6\" 不一致（can_id_hex \"0x6\" 即 can_id 0x6）：请两者一起修改，或去掉其中一个",
         "can_id 0x5 and can_id_hex \"0x6\" disagree (can_id_hex \"0x6\" is can_id 0x6)"},
        {R"({"can_rate_code": 0, "can_rate": 500})",
         "can_rate_code 0 与 can_rate 500 不一致（can_rate_code 0 为 250 kbit/s）：请两者一起修改，或去掉其中一个",
         "can_rate_code 0 and can_rate 500 disagree"},
        {R"({"filters": []})", "filters：必须是有 14 项的列表，即 read 输出的形式（{} 表示该项保持不变）",
         "filters: must be a list of 14 entries"},
        {R"({"model": 5})", "model：5 不是文本", "model: 5 is not a text"},
        {"[1, 2]", "配置必须是一个 JSON 对象，即 read 输出的形式", "the configuration must be a JSON object"},
        {"{\n  \"can_id\": 1,\n  oops\n}", "不是有效的 JSON：第 3 行第 3 列有误", "not valid JSON: parse error at line 3"},
        {" \n", "不是有效的 JSON：文件是空的", "not valid JSON"},
        {R"({"can_id": 1, "can_id": 2})", "can_id：在同一个对象中出现了两次", "can_id: given twice in one object"},
    };
    for (const CASE& c : cases) {
        BILINGUAL_TEXT reason;
        EXPECT_FALSE(profile_of_text(c.text, reason).has_value()) << c.text;
        EXPECT_EQ(reason.chinese, c.chinese) << c.text;
        EXPECT_EQ(reason.english.rfind(c.english, 0), 0u) << c.text << ": " << reason.english;
        std::string english;
        profile_of_text(c.text, english);
        EXPECT_EQ(english, reason.english) << "the command line's words are the English ones";
    }
    // A merge that finds a disagreement only against the module says it in both languages.
    json rate = {{"can_rate", 300}, {"can_rate_code", 50}};
    DEVICE_PARAMS out;
    BILINGUAL_TEXT reason;
    EXPECT_FALSE(merge_config(rate, other_module(), out, reason));
    EXPECT_EQ(reason.chinese, "can_rate 300 与自定义定时不一致：sjw_index 0、tseg1_index 12、tseg2_index 1 和 brp 9 "
                              "得到 250 kbit/s；请两者一起修改，或去掉 can_rate");
    EXPECT_EQ(reason.english, "can_rate 300 and the custom timing disagree: sjw_index 0, tseg1_index 12, tseg2_index 1 "
                              "and brp 9 give 250 kbit/s; change both, or leave can_rate out");
}

TEST(params_json, notes_name_another_identity)
{
    const DEVICE_PARAMS module = other_module();
    json file = printed(module);
    file["serial_no"] = "0102a0b0cdef";
    file["model"] = "OTHER";
    const std::vector<std::string> notes = config_notes(file, module);
    ASSERT_EQ(notes.size(), 2u) << ::testing::PrintToString(notes);
    EXPECT_EQ(notes[0], "model is \"OTHER\" in the file and \"CVL-CAN232\" on the module; "
                        "the identity is the module's own and is not written");
    EXPECT_EQ(notes[1], "serial_no is \"0102a0b0cdef\" in the file and \"010203040506\" on the module; "
                        "the identity is the module's own and is not written");
    // What read printed of the module's own identity is no news, whatever bytes it holds.
    DEVICE_PARAMS odd = module;
    odd.model = "CAN\xFF\xFE";
    odd.fw_version = "V\xD7\xAA";
    EXPECT_TRUE(config_notes(printed(odd), odd).empty()) << ::testing::PrintToString(config_notes(printed(odd), odd));
    json other_bytes = printed(odd);
    other_bytes["model_hex"] = "43414efffd";
    EXPECT_EQ(config_notes(other_bytes, odd),
              std::vector<std::string>{"model_hex is \"43414efffd\" in the file and \"43414efffe\" on the module; "
                                       "the identity is the module's own and is not written"});
}

// A save that would put a value no list of the window shows (the codes of an empty list, a
// filter code beyond its frame's identifiers) is named field by field; a value the module
// holds already is none of them.
TEST(params_json, values_the_window_cannot_show_are_named_when_a_file_sets_them)
{
    const DEVICE_PARAMS module = other_module();
    struct CASE {
        const char* what;
        json changes;
        std::vector<std::string> named;
    };
    const CASE cases[] = {
        {"a file read from the module", json::object(), {}},
        {"offered values", {{"uart_rate_code", 17}, {"conv_mode", 5}, {"id_length", 1}}, {}},
        // A profile exported from a window that had read nothing: every list empty.
        {"the codes of empty lists",
         {{"uart_rate_code", 1}, {"uart_data_bits", 7}, {"uart_stop_code", 0}, {"can_rate_code", 255},
          {"conv_mode", 0}, {"conv_direction", 0}, {"id_length", 0}},
         {"uart_rate_code 1 (the window offers 2..17)", "uart_data_bits 7 (the window offers 8 or 9)",
          "uart_stop_code 0 (the window offers 1..3)", "can_rate_code 255 (the window offers 0..15 or 50)",
          "conv_mode 0 (the window offers 1..5)", "conv_direction 0 (the window offers 1..3)",
          "id_length 0 (the window offers 1..4)"}},
        {"a custom timing beyond the dialog", {{"can_rate_code", 50}, {"brp", 0}},
         {"brp 0 (the window offers 1..1024 with the custom CAN rate)"}},
        {"filters beyond their frames",
         {{"filters", json{{{"type", 1}, {"acceptance", 0x800}},
                           {{"type", 3}},
                           json::object(), json::object(), json::object(), json::object(), json::object(),
                           json::object(), json::object(), json::object(), json::object(), json::object(),
                           json::object(), json::object()}}},
         {"filters[0].acceptance 0x800 (the window offers 0x0..0x7FF for a standard filter)",
          "filters[1].type 3 (the window offers 0..2)"}},
        // Extended to standard: the mask the module holds no longer fits.
        {"a new frame type checks the codes again",
         {{"filters", json{json::object(), {{"type", 1}}, json::object(), json::object(), json::object(),
                           json::object(), json::object(), json::object(), json::object(), json::object(),
                           json::object(), json::object(), json::object(), json::object()}}},
         {"filters[1].acceptance 0x18FF0000 (the window offers 0x0..0x7FF for a standard filter)",
          "filters[1].mask 0x1FFF0000 (the window offers 0x0..0x7FF for a standard filter)"}},
    };
    for (const CASE& c : cases) {
        // The changes alone (the rest keeps the module's values), or all that read printed.
        const json file = c.changes.empty() ? printed(module) : c.changes;
        std::vector<std::string> named;
        for (const UNOFFERED_VALUE& v : unoffered_values(module, merged(file, module)))
            named.push_back(unoffered_text(v));
        EXPECT_EQ(named, c.named) << c.what;
    }
    // A module that holds such values already: its own profile changes nothing, so names none.
    const DEVICE_PARAMS odd = sample();  // data bits 7, mode 6
    EXPECT_TRUE(unoffered_values(odd, merged(printed(odd), odd)).empty());
}

// The module's texts are bytes it chose: read as the window shows them (GBK), with the bytes
// beside the text when the text cannot give them back, and never a refusal to print.
TEST(params_json, the_identity_prints_whatever_bytes_the_module_holds)
{
    struct CASE {
        std::string model;
        const char* text;
        const char* hex;  // nullptr: no model_hex
    } cases[] = {
        {"CVL-CAN232", "CVL-CAN232", nullptr},
        {"CAN\xD7\xAA\xBB\xBB\xC6\xF7", "CAN转换器", nullptr},  // GBK, as the module writes it
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD", "fffe"},
        {"CAN\xD7\xAA\xFF", "CAN转\xEF\xBF\xBD", "43414ed7aaff"},
    };
    for (const CASE& c : cases) {
        DEVICE_PARAMS p = other_module();
        p.model = c.model;
        p.fw_version = c.model.substr(0, 4);
        const nlohmann::ordered_json j = params_to_json(p);
        EXPECT_EQ(j["model"], c.text) << c.model;
        EXPECT_EQ(j.contains("model_hex"), c.hex != nullptr) << c.model;
        if (c.hex != nullptr) {
            EXPECT_EQ(j["model_hex"], c.hex);
        }
        // Printed, and taken back as a save takes it: the identity is never written.
        const std::string text = json_text(j);
        BILINGUAL_TEXT error;
        const std::optional<json> back = profile_of_text(text, error);
        ASSERT_TRUE(back.has_value()) << error.english;
        EXPECT_EQ(merged(*back, p), p) << c.model;
    }
    // A *_hex must be bytes in hexadecimal.
    EXPECT_EQ(refusal({{"model_hex", "4g"}}), "model_hex: \"4g\" is not bytes in hexadecimal (two digits a byte, "
                                              "such as \"43414e\")");
    EXPECT_EQ(refusal({{"fw_version_hex", "123"}}).rfind("fw_version_hex: \"123\" is not bytes", 0), 0u);
    // A profile without the identity leaves out the bytes too, and its name is the text's.
    DEVICE_PARAMS odd = other_module();
    odd.model = "\xFF\xFE";
    const json left_out = json::parse(profile_text(odd, profile_identity::left_out));
    EXPECT_FALSE(left_out.contains("model_hex"));
    EXPECT_EQ(suggested_profile_name(odd, profile_identity::included), "\xEF\xBF\xBD\xEF\xBF\xBD_010203040506.json");
}

// Without an identity read from a module the window's profile leaves the identity out; the
// rest is what read prints, and it reads back as the same configuration.
TEST(params_json, a_profile_without_the_identity_is_the_configuration_alone)
{
    const std::string text = profile_text(sample(), profile_identity::left_out);
    json expected = printed(sample());
    for (const char* key : {"model", "fw_version", "serial_no"})
        expected.erase(key);
    EXPECT_EQ(json::parse(text), expected);
    EXPECT_EQ(text.back(), '\n');
    std::string error;
    const std::optional<json> profile = profile_of_text(text, error);
    ASSERT_TRUE(profile.has_value()) << error;
    EXPECT_EQ(merged(*profile, other_module()).can_id, sample().can_id);
    EXPECT_EQ(merged(*profile, other_module()).model, other_module().model) << "the module's identity stays";

    // The name an export suggests.
    EXPECT_EQ(suggested_profile_name(sample(), profile_identity::left_out), "profile.json");
    EXPECT_EQ(suggested_profile_name(sample(), profile_identity::included), "CVL-1_0102a0b0cdef.json");
    DEVICE_PARAMS odd = sample();
    odd.model = ".a/b c:型";
    EXPECT_EQ(suggested_profile_name(odd, profile_identity::included), "_a_b_c_型_0102a0b0cdef.json");
}

// A profile written to a file reads back as the same configuration, and the file reading
// rules of a save hold for every reader of profiles.
TEST(params_json, a_written_profile_reads_back_and_bad_files_are_refused_with_their_reason)
{
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "params_json_profiles";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "site.json").string();
    std::string error;
    ASSERT_TRUE(write_profile(file, sample(), error)) << error;
    {
        std::ifstream in(file);  // closed before the folder goes (Windows removes no open file)
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(written, params_to_json(sample()).dump(2) + "\n") << "what read prints";
    }
    const std::optional<json> profile = read_profile(file, error);
    ASSERT_TRUE(profile.has_value()) << error;
    EXPECT_EQ(*profile, printed(sample()));

    std::ofstream(dir / "unknown.json") << R"({"can_idd": 5})";
    std::ofstream(dir / "wrong.json") << R"({"can_id": "five"})";
    std::ofstream(dir / "big.json") << std::string(CONFIG_FILE_LIMIT + 1, ' ');
    struct CASE {
        std::filesystem::path path;
        const char* said;
    };
    const CASE cases[] = {
        {dir / "unknown.json", "can_idd: not a configuration field (did you mean can_id?)"},
        {dir / "wrong.json", "can_id: \"five\""},
        {dir / "big.json", "is 1048577 bytes, more than the 1 MiB (1048576 bytes) a configuration file may hold"},
        {dir, "is a directory, not a regular file or a pipe"},
        {dir / "absent.json", "no such file"},
#ifndef _WIN32
        {"/dev/zero", "is a character device, not a regular file or a pipe"},
#endif
    };
    for (const CASE& c : cases) {
        EXPECT_FALSE(read_profile(c.path.string(), error).has_value()) << c.path;
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << c.path << ": " << error;
    }
    EXPECT_FALSE(write_profile(dir.string(), sample(), error));
    EXPECT_EQ(error, "is a directory");

    // The same refusals in Chinese, for the window.
    const std::pair<std::filesystem::path, const char*> in_chinese[] = {
        {dir / "big.json", "有 1048577 字节，超过了配置文件最多可有的 1 MiB（1048576 字节）"},
        {dir, "是一个目录，不是普通文件或管道"},
        {dir / "absent.json", "文件不存在"},
#ifndef _WIN32
        {"/dev/zero", "是一个字符设备，不是普通文件或管道"},
#endif
    };
    for (const auto& [path, said] : in_chinese) {
        BILINGUAL_TEXT reason;
        EXPECT_FALSE(read_profile(path.string(), reason).has_value()) << path;
        EXPECT_EQ(reason.chinese, said) << path;
    }
    BILINGUAL_TEXT reason;
    EXPECT_FALSE(write_profile((dir / "absent" / "x.json").string(), sample(), reason));
    EXPECT_EQ(reason.chinese, "无法写入：文件或文件夹不存在");
    EXPECT_EQ(reason.english, "cannot be written: no such file or folder");
    EXPECT_FALSE(write_profile((dir / "absent" / "x.json").string(), sample(), error));
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << "a failed write leaves the folder alone";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corvel
