// The configuration as corvel prints and takes it: what read prints goes back through save
// unchanged, and a save refuses every value outside its range, naming the field.
#include "tools/corvel/params_json.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvel::cli {
namespace {

using nlohmann::json;

// A record that params_from_json accepts as it stands. The refusal tests change or remove one
// thing in its printed form, so a failure there can be pinned on that field alone; keep every
// value legal when editing it.
DEVICE_PARAMS sample()
{
    DEVICE_PARAMS p;
    p.model = "CVL-1";
    p.fw_version = "1.02";
    p.serial_no = {0x01, 0x02, 0xA0, 0xB0, 0xCD, 0xEF};
    p.uart_rate_code = 11;
    p.uart_parity_code = 2;
    p.uart_data_bits = 9;
    p.uart_stop_code = 3;
    p.uart_reserved = 0x5A;
    // 50 selects the custom rate, which makes the timing fields below required. The brp cases
    // further down depend on this code.
    p.can_rate_code = 50;
    p.sjw_index = 0;
    p.tseg1_index = 12;
    p.tseg2_index = 1;
    p.brp = 9;
    // The largest value can_id may take: 0x100000000, one more, is among the refused cases.
    p.can_id = 0xFFFFFFFF;
    p.frame_type = 4;
    p.filter_enable = 2;
    p.conv_mode = 5;
    p.conv_direction = 3;
    p.carry_frame_info = 2;
    p.carry_frame_id = 1;
    p.id_offset = 0;
    p.id_length = 4;
    // Type 1 filters hold 11-bit values, so 0x7FF is the top and 0x800 is refused for this slot
    // below.
    p.filters[0] = {1, 0x7FF, 0x7FF};
    // The last of the 14 slots, with type 2, whose values reach 29 bits: 0x1FFFFFFF passes and
    // 0x20000000 is refused.
    p.filters[13] = {2, 0x1FFFFFFF, 0x12345};
    return p;
}

TEST(cli_json, printed_configuration_reads_back_as_the_same_configuration)
{
    const DEVICE_PARAMS p = sample();
    // Going through text and back tests what a saved file would hold, not just the object in
    // memory.
    const json printed = json::parse(params_to_json(p).dump());
    EXPECT_EQ(printed["serial_no"], "0102a0b0cdef");
    EXPECT_EQ(printed["uart_rate"], 115200);
    EXPECT_EQ(printed["can_rate"], "250.00k bps");
    EXPECT_EQ(printed["filters"].size(), 14u);

    DEVICE_PARAMS back;
    std::string error;
    ASSERT_TRUE(params_from_json(printed, back, error)) << error;
    DEVICE_PARAMS expected = p;
    expected.model.clear();  // identity is never taken from a file
    expected.fw_version.clear();
    expected.serial_no = {};
    EXPECT_EQ(back, expected);
}

TEST(cli_json, a_fixed_can_rate_shows_its_list_text)
{
    // The timing fields keep their custom values here, yet code 0 must print the fixed text, two
    // spaces included, and not the "250.00k bps" of code 50.
    DEVICE_PARAMS p = sample();
    p.can_rate_code = 0;
    EXPECT_EQ(params_to_json(p)["can_rate"], "250k  bps");
}

TEST(cli_json, values_outside_their_ranges_are_refused_naming_the_field)
{
    struct CASE {
        const char* pointer;  // JSON pointer of the value to change
        json value;
        const char* named;    // what the message must name
    };
    // Numeric limits are mostly probed one step outside. can_rate_code has a gap: 16 and 51 are
    // both refused although 50 is valid. The filter cases rely on the types that sample() gives
    // slots 0 and 13.
    const CASE cases[] = {
        {"/uart_rate_code", 1, "uart_rate_code"},
        {"/uart_rate_code", 18, "uart_rate_code"},
        {"/uart_parity_code", 0, "uart_parity_code"},
        {"/uart_data_bits", 7, "uart_data_bits"},
        {"/uart_stop_code", 4, "uart_stop_code"},
        {"/uart_reserved", 256, "uart_reserved"},
        {"/can_rate_code", 16, "can_rate_code"},
        {"/can_rate_code", 51, "can_rate_code"},
        {"/frame_type", 2, "frame_type"},
        {"/conv_mode", 0, "conv_mode"},
        {"/conv_mode", 6, "conv_mode"},
        {"/conv_direction", 4, "conv_direction"},
        {"/carry_frame_info", 3, "carry_frame_info"},
        {"/carry_frame_id", 0, "carry_frame_id"},
        {"/id_offset", 1, "id_offset"},
        {"/id_length", 5, "id_length"},
        {"/id_length", 0, "id_length"},
        {"/brp", 0, "brp"},
        {"/brp", 1025, "brp"},
        {"/sjw_index", 16, "sjw_index"},
        {"/tseg1_index", 16, "tseg1_index"},
        {"/tseg2_index", 8, "tseg2_index"},
        {"/can_id", 0x100000000LL, "can_id"},
        {"/can_id", -1, "can_id"},
        {"/can_id", "0xG", "can_id"},
        {"/can_id", 1.5, "can_id"},
        {"/filters/0/type", 3, "filters[0].type"},
        {"/filters/0/acceptance", 0x800, "filters[0].acceptance"},
        {"/filters/0/mask", "0x800", "filters[0].mask"},
        {"/filters/13/acceptance", 0x20000000, "filters[13].acceptance"},
        {"/filters", json::array(), "filters"},
    };
    const json good = json::parse(params_to_json(sample()).dump());
    for (const CASE& c : cases) {
        // A fresh copy per case, so that one bad value can't cause the refusal expected of the
        // next.
        json j = good;
        j[json::json_pointer(c.pointer)] = c.value;
        DEVICE_PARAMS out = sample();
        // 7 differs from the 0xFFFFFFFF in the JSON, so a record partly filled before the refusal
        // would show.
        out.can_id = 7;
        std::string error;
        EXPECT_FALSE(params_from_json(j, out, error)) << c.pointer << " = " << c.value;
        // rfind from position 0 matches only at the start: the message has to begin with the
        // field's name, and what follows is free.
        EXPECT_EQ(error.rfind(c.named, 0), 0u) << error;
        EXPECT_EQ(out.can_id, 7u) << "a refused save leaves the record alone";
    }
}

TEST(cli_json, required_fields_must_be_present_and_others_have_defaults)
{
    const json good = json::parse(params_to_json(sample()).dump());
    // brp belongs in this list only because the sample uses rate code 50.
    for (const char* key : {"uart_rate_code", "can_id", "conv_mode", "id_length", "filters", "brp"}) {
        json j = good;
        j.erase(key);
        DEVICE_PARAMS out;
        std::string error;
        EXPECT_FALSE(params_from_json(j, out, error)) << key;
        EXPECT_EQ(error, std::string(key) + ": missing");
    }
    // Without the custom rate the timing fields may be left out; reserved and enable too.
    json j = good;
    // A rate from the list needs no timing, so brp may be absent and ends up 0, a value refused
    // when given with code 50.
    j["can_rate_code"] = 3;
    for (const char* key : {"sjw_index", "tseg1_index", "tseg2_index", "brp", "uart_reserved", "filter_enable"})
        j.erase(key);
    DEVICE_PARAMS out;
    std::string error;
    ASSERT_TRUE(params_from_json(j, out, error)) << error;
    EXPECT_EQ(out.brp, 0);
    EXPECT_EQ(out.uart_reserved, 0);
    EXPECT_EQ(out.filter_enable, 1);
}

TEST(cli_json, codes_may_be_hexadecimal_texts_and_disabled_filters_go_out_empty)
{
    json j = json::parse(params_to_json(sample()).dump());
    j["can_id"] = "0x18FF50E5";
    // Type 0 means disabled: the 5 and 6 are accepted but dropped, and the entry becomes all
    // zeros.
    j["filters"][1] = {{"type", 0}, {"acceptance", 5}, {"mask", 6}};
    // Text without 0x is read as decimal, so "123" gives 123, not 0x123 (291).
    j["filters"][2] = {{"type", 2}, {"acceptance", "0x1fffffff"}, {"mask", "123"}};
    DEVICE_PARAMS out;
    std::string error;
    ASSERT_TRUE(params_from_json(j, out, error)) << error;
    EXPECT_EQ(out.can_id, 0x18FF50E5u);
    EXPECT_EQ(out.filters[1], (FILTER_ENTRY{0, 0, 0}));
    EXPECT_EQ(out.filters[2], (FILTER_ENTRY{2, 0x1FFFFFFF, 123}));
}

}  // namespace
}  // namespace corvel::cli
