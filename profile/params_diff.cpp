#include "profile/params_diff.hpp"

#include <cstdio>
#include <iterator>
#include <optional>

#include "lang/field_captions.hpp"
#include "lang/lang.hpp"
#include "profile/params_json.hpp"
#include "protocol/code_tables.hpp"
#include "timing/bit_timing.hpp"

namespace corvel {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A field of the profile: its code's key, the key of its readable form beside it (if any), the
// unit that follows a readable number, and for a readable word the table whose list items name
// it in the window.
struct FIELD_FORM {
    const char* key;
    const char* readable = nullptr;
    const char* unit = "";
    const CODE_TABLE* items = nullptr;
};

// The configuration fields in the profile's order.
const FIELD_FORM TOP_FIELDS[] = {
    {"uart_rate_code", "uart_rate", " bit/s"},
    {"uart_parity_code", "uart_parity", "", &UART_PARITY_CODES},
    {"uart_data_bits"},
    {"uart_stop_code", "uart_stop_bits", "", &UART_STOP_CODES},
    {"uart_reserved"},
    {"can_rate_code", "can_rate", " kbit/s"},
    {"sjw_index"},
    {"tseg1_index"},
    {"tseg2_index"},
    {"brp"},
    {"can_id", "can_id_hex"},
    {"frame_type", "frame", "", &FRAME_TYPE_CODES},
    {"filter_enable"},
    {"conv_mode", "conv_mode_name", "", &CONV_MODE_CODES},
    {"conv_direction", "conv_direction_name", "", &CONV_DIRECTION_CODES},
    {"carry_frame_info"},
    {"carry_frame_id"},
    {"id_offset"},
    {"id_length"},
};
const FIELD_FORM FILTER_FIELDS[] = {
    {"type", "type_name", "", &FILTER_TYPE_CODES},
    {"acceptance", "acceptance_hex"},
    {"mask", "mask_hex"},
};

std::string filter_field(std::size_t k, const char* key) { return "filters[" + std::to_string(k) + "]." + key; }

// A number as a person writes it: 250, 225.5.
std::string number_text(const ordered_json& number)
{
    if (!number.is_number_float())
        return number.dump();
    char text[32];
    std::snprintf(text, sizeof text, "%g", number.get<double>());
    return text;
}

// The readable text of a field of `object` (a record's profile, or one of its filters), in
// English as the profile prints it, or as the Chinese window says it.
std::string value_text(const ordered_json& object, const FIELD_FORM& form, interface_language language)
{
    const bool chinese = language == interface_language::chinese;
    const ordered_json& code = object.at(form.key);
    if (form.readable == nullptr)
        return code.dump();
    const auto readable = object.find(form.readable);
    if (readable == object.end())
        return (chinese ? "代码 " : "code ") + code.dump();
    std::string text = readable->is_string() ? readable->get<std::string>() : number_text(*readable);
    // In Chinese a word is said as the window's list item says it; English keeps the profile's.
    if (chinese && form.items != nullptr)
        if (const CODE_ROW* row = row_of(*form.items, code.get<unsigned>()))
            text = row_text(row->text, language);
    text += form.unit;
    if (std::string_view(form.key) == "can_rate_code" && code.get<unsigned>() == CUSTOM_RATE_CODE)
        text += chinese ? "（自定义定时）" : " (custom timing)";
    return text;
}

void add_if_different(std::vector<FIELD_DIFFERENCE>& out, const std::string& field, const ordered_json& first,
                      const ordered_json& second, const FIELD_FORM& form, const ADDED_TEXT& caption,
                      const std::set<std::string>* fields, std::string_view number = {})
{
    if (first.at(form.key) == second.at(form.key) || (fields != nullptr && !fields->contains(field)))
        return;
    constexpr interface_language english = interface_language::english;
    constexpr interface_language chinese = interface_language::chinese;
    out.push_back({field, value_text(first, form, english), value_text(second, form, english),
                   with_arguments(caption.chinese, {number}), with_arguments(caption.english, {number}),
                   value_text(first, form, chinese), value_text(second, form, chinese)});
}

std::vector<FIELD_DIFFERENCE> differences(const DEVICE_PARAMS& a, const DEVICE_PARAMS& b,
                                          const std::set<std::string>* fields)
{
    const ordered_json first = params_to_json(a);
    const ordered_json second = params_to_json(b);
    std::vector<FIELD_DIFFERENCE> out;
    for (std::size_t i = 0; i < std::size(TOP_FIELDS); ++i)
        add_if_different(out, TOP_FIELDS[i].key, first, second, TOP_FIELDS[i], FIELD_CAPTIONS[i].caption, fields);
    const ADDED_TEXT* filter_captions[] = {&CAPTION_FILTER_TYPE, &CAPTION_FILTER_ACCEPTANCE, &CAPTION_FILTER_MASK};
    for (std::size_t k = 0; k < FILTER_COUNT; ++k)
        for (std::size_t i = 0; i < std::size(FILTER_FIELDS); ++i)
            add_if_different(out, filter_field(k, FILTER_FIELDS[i].key), first["filters"][k], second["filters"][k],
                             FILTER_FIELDS[i], *filter_captions[i], fields, std::to_string(k + 1));
    return out;
}

// The code field a key of the profile sets, if it is a configuration field or its readable form.
std::optional<std::string> field_of_key(const std::string& key, const FIELD_FORM* forms, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (key == forms[i].key || (forms[i].readable != nullptr && key == forms[i].readable))
            return std::string(forms[i].key);
    return std::nullopt;
}

}  // namespace

static_assert(std::size(TOP_FIELDS) == std::size(FIELD_CAPTIONS), "a caption for every field, in the same order");

std::string_view caption_in(const FIELD_DIFFERENCE& d, interface_language language)
{
    return language == interface_language::english ? d.caption_english : d.caption_chinese;
}

std::string_view first_in(const FIELD_DIFFERENCE& d, interface_language language)
{
    return language == interface_language::english ? d.first : d.first_chinese;
}

std::string_view second_in(const FIELD_DIFFERENCE& d, interface_language language)
{
    return language == interface_language::english ? d.second : d.second_chinese;
}

std::vector<FIELD_DIFFERENCE> params_differences(const DEVICE_PARAMS& first, const DEVICE_PARAMS& second)
{
    return differences(first, second, nullptr);
}

std::vector<FIELD_DIFFERENCE> params_differences(const DEVICE_PARAMS& first, const DEVICE_PARAMS& second,
                                                 const std::set<std::string>& fields)
{
    return differences(first, second, &fields);
}

std::set<std::string> named_fields(const json& file)
{
    std::set<std::string> fields;
    if (!file.is_object())
        return fields;
    for (const auto& item : file.items())
        if (const auto field = field_of_key(item.key(), TOP_FIELDS, std::size(TOP_FIELDS)))
            fields.insert(*field);
    const auto filters = file.find("filters");
    if (filters == file.end() || !filters->is_array())
        return fields;
    for (std::size_t k = 0; k < filters->size() && k < FILTER_COUNT; ++k) {
        if (!(*filters)[k].is_object())
            continue;
        for (const auto& item : (*filters)[k].items())
            if (const auto field = field_of_key(item.key(), FILTER_FIELDS, std::size(FILTER_FIELDS)))
                fields.insert(filter_field(k, field->c_str()));
    }
    return fields;
}

bool file_differences(const json& file, const DEVICE_PARAMS& module, std::vector<FIELD_DIFFERENCE>& out,
                      std::string& error)
{
    DEVICE_PARAMS merged;
    if (!merge_config(file, module, merged, error))
        return false;
    out = params_differences(module, merged, named_fields(file));
    return true;
}

}  // namespace corvel
