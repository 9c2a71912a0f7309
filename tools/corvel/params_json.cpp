#include "tools/corvel/params_json.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

#include "lang/filter_type_names.hpp"
#include "lang/lang.hpp"
#include "protocol/c_locale_chars.hpp"
#include "protocol/form_values.hpp"
#include "timing/bit_timing.hpp"
#include "window/filter_rows.hpp"

namespace corvel::cli {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string hex_text(std::uint64_t value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(value));
    return buf;
}

// English meanings of the codes that have one; absent for codes outside their lists.
std::optional<std::string> english(const std::string lang::*entry)
{
    static const lang texts = [] {
        lang l;
        lang::fill_english(l);
        return l;
    }();
    return texts.*entry;
}

std::optional<std::string> parity_name(std::uint8_t code)
{
    switch (code) {
    case 1: return "none";
    case 2: return "even";
    case 3: return "odd";
    default: return std::nullopt;
    }
}

std::optional<std::string> stop_bits_name(std::uint8_t code)
{
    switch (code) {
    case 1: return "1";
    case 2: return "1.5";
    case 3: return "2";
    default: return std::nullopt;
    }
}

std::optional<std::string> frame_type_name(std::uint8_t code)
{
    if (code == 0)
        return english(&lang::item_standard);
    if (code == 4)
        return english(&lang::item_extended);
    return std::nullopt;
}

std::optional<std::string> conv_mode_name(std::uint8_t code)
{
    static const std::string lang::*const entries[] = {&lang::item_mode_transparent, &lang::item_mode_transparent_id,
                                                       &lang::item_mode_format, &lang::item_mode_modbus,
                                                       &lang::item_mode_head_tail};
    if (code >= 1 && code <= 5)
        return english(entries[code - 1]);
    return std::nullopt;
}

std::optional<std::string> direction_name(std::uint8_t code)
{
    static const std::string lang::*const entries[] = {&lang::item_direction_both, &lang::item_direction_serial_to_can,
                                                       &lang::item_direction_can_to_serial};
    if (code >= 1 && code <= 3)
        return english(entries[code - 1]);
    return std::nullopt;
}

template <class T>
void put_meaning(ordered_json& j, const char* key, const std::optional<T>& meaning)
{
    if (meaning)
        j[key] = *meaning;
}

// Reading one number for a save.
class reader {
public:
    reader(const json& j, std::string& error) : j_(j), error_(error) {}

    // The value of key (under `where`), checked to lie in lo..hi. No value after a failure.
    std::optional<std::uint32_t> number(const json& object, const std::string& where, const char* key,
                                        std::uint32_t lo, std::uint32_t hi, bool required = true,
                                        std::uint32_t fallback = 0)
    {
        if (!error_.empty())
            return std::nullopt;
        const std::string name = where + key;
        auto it = object.find(key);
        if (it == object.end()) {
            if (!required)
                return fallback;
            return fail(name + ": missing");
        }
        std::optional<std::uint64_t> value = as_number(*it);
        if (!value)
            return fail(name + ": not a number (" + it->dump() + ")");
        if (*value < lo || *value > hi) {
            // Identifiers and filter codes are easier to read in hexadecimal.
            const std::string_view k = key;
            const bool code = k == "can_id" || k == "acceptance" || k == "mask";
            auto text = [code](std::uint64_t v) { return code ? hex_text(v) : std::to_string(v); };
            return fail(name + ": " + text(*value) + " is outside " + text(lo) + ".." + text(hi));
        }
        return static_cast<std::uint32_t>(*value);
    }

    std::nullopt_t fail(const std::string& message)
    {
        if (error_.empty())
            error_ = message;
        return std::nullopt;
    }

    const json& root() const { return j_; }

private:
    // A non-negative integer, or a text of one: decimal, or hexadecimal after 0x.
    static std::optional<std::uint64_t> as_number(const json& v)
    {
        if (v.is_number_unsigned())
            return v.get<std::uint64_t>();
        if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            if (i < 0)
                return std::nullopt;
            return static_cast<std::uint64_t>(i);
        }
        if (!v.is_string())
            return std::nullopt;
        const std::string s = v.get<std::string>();
        int base = 10;
        std::size_t start = 0;
        if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
            base = 16;
            start = 2;
        }
        if (start >= s.size() || s.size() - start > 16)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = start; i < s.size(); ++i) {
            const int digit = hex_digit_value(s[i]);
            if (digit < 0 || digit >= base)
                return std::nullopt;
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        }
        return value;
    }

    const json& j_;
    std::string& error_;
};

}  // namespace

ordered_json params_to_json(const DEVICE_PARAMS& p)
{
    ordered_json j;
    j["model"] = p.model;
    j["fw_version"] = p.fw_version;
    j["serial_no"] = serial_no_text(p.serial_no);

    j["uart_rate_code"] = p.uart_rate_code;
    if (const std::uint32_t rate = uart_rate_of_code(p.uart_rate_code))
        j["uart_rate"] = rate;
    j["uart_parity_code"] = p.uart_parity_code;
    put_meaning(j, "uart_parity", parity_name(p.uart_parity_code));
    j["uart_data_bits"] = p.uart_data_bits;
    j["uart_stop_code"] = p.uart_stop_code;
    put_meaning(j, "uart_stop_bits", stop_bits_name(p.uart_stop_code));
    j["uart_reserved"] = p.uart_reserved;

    j["can_rate_code"] = p.can_rate_code;
    if (p.can_rate_code == CUSTOM_RATE_CODE) {
        const std::optional<float> kbps = bit_rate_kbps(bit_timing_of(p));
        if (kbps) {
            j["can_rate"] = format_main_rate(kbps);
            j["can_rate_kbps"] = static_cast<double>(*kbps);
        }
    } else if (const char* text = can_rate_text(p.can_rate_code); text && *text) {
        j["can_rate"] = text;
    }
    j["sjw_index"] = p.sjw_index;
    j["tseg1_index"] = p.tseg1_index;
    j["tseg2_index"] = p.tseg2_index;
    j["brp"] = p.brp;
    j["can_id"] = p.can_id;
    j["can_id_hex"] = hex_text(p.can_id);
    j["register_view"] = p.register_view;
    j["frame_type"] = p.frame_type;
    put_meaning(j, "frame", frame_type_name(p.frame_type));
    j["filter_enable"] = p.filter_enable;

    j["conv_mode"] = p.conv_mode;
    put_meaning(j, "conv_mode_name", conv_mode_name(p.conv_mode));
    j["conv_direction"] = p.conv_direction;
    put_meaning(j, "conv_direction_name", direction_name(p.conv_direction));
    j["carry_frame_info"] = p.carry_frame_info;
    j["carry_frame_id"] = p.carry_frame_id;
    j["id_offset"] = p.id_offset;
    j["id_length"] = p.id_length;

    ordered_json filters = ordered_json::array();
    for (const FILTER_ENTRY& f : p.filters) {
        ordered_json e;
        e["type"] = f.type;
        if (f.type < filter_type_names_en.size())
            e["type_name"] = std::string(filter_type_names_en[f.type]);
        e["acceptance"] = f.acceptance;
        e["acceptance_hex"] = hex_text(f.acceptance);
        e["mask"] = f.mask;
        e["mask_hex"] = hex_text(f.mask);
        filters.push_back(std::move(e));
    }
    j["filters"] = std::move(filters);
    return j;
}

bool params_from_json(const json& j, DEVICE_PARAMS& p, std::string& error)
{
    error.clear();
    if (!j.is_object()) {
        error = "the configuration must be a JSON object";
        return false;
    }
    reader r(j, error);
    DEVICE_PARAMS out;  // identity fields stay empty: they are never sent
    auto u8 = [](std::optional<std::uint32_t> v) { return static_cast<std::uint8_t>(v.value_or(0)); };

    out.uart_rate_code = u8(r.number(j, "", "uart_rate_code", 2, 17));
    out.uart_parity_code = u8(r.number(j, "", "uart_parity_code", 1, 3));
    out.uart_data_bits = u8(r.number(j, "", "uart_data_bits", 8, 9));
    out.uart_stop_code = u8(r.number(j, "", "uart_stop_code", 1, 3));
    out.uart_reserved = u8(r.number(j, "", "uart_reserved", 0, 0xFF, false, 0));

    const auto rate = r.number(j, "", "can_rate_code", 0, CUSTOM_RATE_CODE);
    if (rate && *rate > 15 && *rate != CUSTOM_RATE_CODE)
        r.fail("can_rate_code: " + std::to_string(*rate) + " is neither 0..15 nor " +
               std::to_string(CUSTOM_RATE_CODE) + " (custom timing)");
    out.can_rate_code = u8(rate);
    // The timing fields travel in every write; their ranges matter when they are in use.
    const bool custom = rate && *rate == CUSTOM_RATE_CODE;
    const std::uint32_t last_segment = static_cast<std::uint32_t>(SEGMENT_LABELS.size() - 1);
    const std::uint32_t last_tseg2 = static_cast<std::uint32_t>(TSEG2_LABEL_COUNT - 1);
    out.sjw_index = u8(r.number(j, "", "sjw_index", 0, custom ? last_segment : 0xFF, custom));
    out.tseg1_index = u8(r.number(j, "", "tseg1_index", 0, custom ? last_segment : 0xFF, custom));
    out.tseg2_index = u8(r.number(j, "", "tseg2_index", 0, custom ? last_tseg2 : 0xFF, custom));
    out.brp = static_cast<std::uint16_t>(r.number(j, "", "brp", custom ? PRESCALER_MIN : 0,
                                                  custom ? PRESCALER_MAX : 0xFFFF, custom)
                                             .value_or(0));
    out.can_id = r.number(j, "", "can_id", 0, 0xFFFFFFFFu).value_or(0);
    const auto frame = r.number(j, "", "frame_type", 0, 4);
    if (frame && *frame != 0 && *frame != 4)
        r.fail("frame_type: " + std::to_string(*frame) + " is neither 0 (standard) nor 4 (extended)");
    out.frame_type = u8(frame);
    out.filter_enable = u8(r.number(j, "", "filter_enable", 0, 0xFF, false, 1));

    out.conv_mode = u8(r.number(j, "", "conv_mode", 1, 5));
    out.conv_direction = u8(r.number(j, "", "conv_direction", 1, 3));
    out.carry_frame_info = u8(r.number(j, "", "carry_frame_info", 1, 2));
    out.carry_frame_id = u8(r.number(j, "", "carry_frame_id", 1, 2));
    out.id_offset = u8(r.number(j, "", "id_offset", 0, 0));
    out.id_length = u8(r.number(j, "", "id_length", 1, 4));

    if (error.empty()) {
        auto it = j.find("filters");
        if (it == j.end())
            r.fail("filters: missing");
        else if (!it->is_array() || it->size() != FILTER_COUNT)
            r.fail("filters: must be a list of " + std::to_string(FILTER_COUNT) + " entries");
        else
            for (std::size_t k = 0; k < FILTER_COUNT && error.empty(); ++k) {
                const json& e = (*it)[k];
                const std::string where = "filters[" + std::to_string(k) + "].";
                if (!e.is_object()) {
                    r.fail("filters[" + std::to_string(k) + "]: must be an object");
                    break;
                }
                FILTER_ENTRY& f = out.filters[k];
                f.type = u8(r.number(e, where, "type", 0, 2));
                if (f.type == 0)
                    continue;  // a disabled entry goes out all zero, as the window sends it
                const std::uint32_t limit = f.type == 1 ? STANDARD_CODE_MAX : EXTENDED_CODE_MAX;
                f.acceptance = r.number(e, where, "acceptance", 0, limit).value_or(0);
                f.mask = r.number(e, where, "mask", 0, limit).value_or(0);
            }
    }
    if (!error.empty())
        return false;
    p = out;
    return true;
}

}  // namespace corvel::cli
