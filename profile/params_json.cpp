#include "profile/params_json.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <span>

#include "app/user_file.hpp"
#include "lang/c_locale_chars.hpp"
#include "lang/closest_name.hpp"
#include "lang/module_text.hpp"
#include "lang/profile_texts.hpp"
#include "protocol/code_tables.hpp"
#include "timing/bit_timing.hpp"

namespace corvel {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::uint32_t U8 = 0xFF;
constexpr std::uint32_t U16 = 0xFFFF;
constexpr std::uint32_t U32 = 0xFFFFFFFF;

std::string hex_text(std::uint64_t value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(value));
    return buf;
}

// Identifiers, filter codes and the register view read better in hexadecimal.
std::string value_text(std::string_view key, std::uint64_t value)
{
    const bool code = key == "can_id" || key == "acceptance" || key == "mask" || key == "register_view";
    return code ? hex_text(value) : std::to_string(value);
}

// A value as one line of JSON, whatever bytes a text holds.
std::string json_line(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }
std::string json_line(const ordered_json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// --- Codes with a readable word -----------------------------------------------------------

// The profile's word of a code; none for a code outside the table or a row without one.
std::optional<std::string> word_of_code(const CODE_TABLE& table, std::uint32_t code)
{
    const CODE_ROW* row = row_of(table, code);
    if (row == nullptr || word_of(*row).empty())
        return std::nullopt;
    return word_of(*row);
}

// The words of a table in the order of their codes, as a refusal lists them.
BILINGUAL_TEXT choices(const CODE_TABLE& table)
{
    std::vector<const CODE_ROW*> rows;
    for (const CODE_ROW& row : table.rows)
        rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](const CODE_ROW* a, const CODE_ROW* b) { return a->code < b->code; });
    BILINGUAL_TEXT text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ADDED_TEXT& separator = i + 1 == rows.size() ? TEXT_PROFILE_LIST_LAST : TEXT_PROFILE_LIST_SEPARATOR;
        const std::string quoted = "\"" + word_of(*rows[i]) + "\"";
        text.chinese += (i == 0 ? std::string() : std::string(separator.chinese)) + quoted;
        text.english += (i == 0 ? std::string() : std::string(separator.english)) + quoted;
    }
    return text;
}

// --- CAN rates ---------------------------------------------------------------------------

// kbit/s of a fixed rate's code (its word); none for the custom timing and codes outside the list.
std::optional<std::uint32_t> fixed_can_kbps(std::uint32_t code)
{
    const std::optional<std::string> word = word_of_code(CAN_RATE_CODES, code);
    if (!word)
        return std::nullopt;
    std::uint32_t kbps = 0;
    const auto [end, ec] = std::from_chars(word->data(), word->data() + word->size(), kbps);
    if (ec != std::errc() || end != word->data() + word->size())
        return std::nullopt;
    return kbps;
}

std::optional<std::uint32_t> fixed_can_code(double kbps)
{
    for (const CODE_ROW& row : CAN_RATE_CODES.rows)
        if (const auto listed = fixed_can_kbps(row.code); listed && static_cast<double>(*listed) == kbps)
            return row.code;
    return std::nullopt;
}

std::string fixed_can_rates()
{
    std::set<std::uint32_t> rates;
    for (const CODE_ROW& row : CAN_RATE_CODES.rows)
        if (const auto kbps = fixed_can_kbps(row.code))
            rates.insert(*kbps);
    std::string text;
    for (const std::uint32_t r : rates)
        text += (text.empty() ? "" : ", ") + std::to_string(r);
    return text;
}

// The custom timing's rate as read prints it: kbit/s rounded to two decimals, as the window
// shows it.
std::optional<double> custom_can_kbps(const DEVICE_PARAMS& p)
{
    const std::optional<float> kbps = bit_rate_kbps(bit_timing_of(p));
    if (!kbps || !std::isfinite(*kbps))
        return std::nullopt;
    return std::round(static_cast<double>(*kbps) * 100.0) / 100.0;
}

// --- Numbers -----------------------------------------------------------------------------

// A whole number from 0 given as a JSON number or a text of one: decimal, or hexadecimal
// after 0x (or always hexadecimal with `hex_only`, the 0x then optional).
std::optional<std::uint64_t> as_number(const json& v, bool hex_only = false)
{
    if (!hex_only && v.is_number_unsigned())
        return v.get<std::uint64_t>();
    if (!hex_only && v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        return i < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(i));
    }
    if (!v.is_string())
        return std::nullopt;
    const std::string s = v.get<std::string>();
    int base = hex_only ? 16 : 10;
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

// A readable value as text for comparing with names: texts as they are, numbers as written.
std::string readable_text(const json& v)
{
    if (v.is_string())
        return v.get<std::string>();
    return v.is_number() ? v.dump() : std::string();
}

// --- Readable forms ----------------------------------------------------------------------

// A readable form of a code: its key, and how a value of it becomes the code (no value, and
// `why`, when it names none).
struct READABLE {
    const char* key;
    const CODE_TABLE* words;  // the word of each code, or
    std::optional<std::uint32_t> (*parse)(const json& value, std::uint32_t max, BILINGUAL_TEXT& why);
};

std::optional<std::uint32_t> parse_uart_rate(const json& v, std::uint32_t, BILINGUAL_TEXT& why)
{
    const std::optional<std::uint64_t> rate = as_number(v);
    if (rate && *rate <= UART_RATES.back())
        if (const CODE_ROW* row = row_of_line(UART_RATE_CODES, static_cast<std::int32_t>(*rate)))
            return row->code;
    std::string rates;
    for (const std::uint32_t r : UART_RATES)
        rates += std::to_string(r) + (r == UART_RATES.back() ? "" : ", ");
    why = with_arguments(TEXT_PROFILE_NOT_A_RATE, {rates});
    return std::nullopt;
}

std::optional<std::uint32_t> parse_hex(const json& v, std::uint32_t max, BILINGUAL_TEXT& why)
{
    const std::optional<std::uint64_t> n = as_number(v, true);
    if (!n || !v.is_string()) {
        why = with_arguments(TEXT_PROFILE_NOT_HEX, {});
        return std::nullopt;
    }
    if (*n > max) {
        why = with_arguments(TEXT_PROFILE_VALUE_TOO_LARGE, {hex_text(max)});
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*n);
}

const READABLE UART_RATE{"uart_rate", nullptr, parse_uart_rate};
const READABLE UART_PARITY{"uart_parity", &UART_PARITY_CODES, nullptr};
const READABLE UART_STOP{"uart_stop_bits", &UART_STOP_CODES, nullptr};
const READABLE CAN_ID_HEX{"can_id_hex", nullptr, parse_hex};
const READABLE FRAME{"frame", &FRAME_TYPE_CODES, nullptr};
const READABLE CONV_MODE{"conv_mode_name", &CONV_MODE_CODES, nullptr};
const READABLE CONV_DIRECTION{"conv_direction_name", &CONV_DIRECTION_CODES, nullptr};
const READABLE FILTER_TYPE{"type_name", &FILTER_TYPE_CODES, nullptr};
const READABLE ACCEPTANCE_HEX{"acceptance_hex", nullptr, parse_hex};
const READABLE MASK_HEX{"mask_hex", nullptr, parse_hex};

std::optional<std::uint32_t> code_of_readable(const READABLE& r, const json& v, std::uint32_t max, BILINGUAL_TEXT& why)
{
    if (r.parse)
        return r.parse(v, max, why);
    if (const CODE_ROW* row = row_of_word(*r.words, readable_text(v)))
        return row->code;
    why = with_arguments(TEXT_PROFILE_NOT_ONE_OF, {choices(*r.words)});
    return std::nullopt;
}

// --- Keys --------------------------------------------------------------------------------

const std::string_view TOP_KEYS[] = {
    "model", "model_hex", "fw_version", "fw_version_hex", "serial_no", "uart_rate_code", "uart_rate", "uart_parity_code", "uart_parity",
    "uart_data_bits", "uart_stop_code", "uart_stop_bits", "uart_reserved", "can_rate_code", "can_rate",
    "sjw_index", "tseg1_index", "tseg2_index", "brp", "can_id", "can_id_hex", "register_view", "frame_type",
    "frame", "filter_enable", "conv_mode", "conv_mode_name", "conv_direction", "conv_direction_name",
    "carry_frame_info", "carry_frame_id", "id_offset", "id_length", "filters"};
// The identity: the module's own, never written.
const char* const IDENTITY_KEYS[] = {"model", "model_hex", "fw_version", "fw_version_hex", "serial_no"};
const std::string_view FILTER_KEYS[] = {"type", "type_name", "acceptance", "acceptance_hex", "mask", "mask_hex"};

// --- Reading a file ----------------------------------------------------------------------

// Lays a file over a base record. Without a known base (the check before the module is
// read) the checks that need fields the file leaves out are skipped.
class config_reader {
public:
    config_reader(const DEVICE_PARAMS& base, bool base_known) : rec_(base), base_known_(base_known) {}

    bool take(const json& file);
    const DEVICE_PARAMS& record() const { return rec_; }
    const BILINGUAL_TEXT& error() const { return error_; }

private:
    // The value of field `key` of `object`, from its code or its readable form; no value
    // when neither is given or after a failure.
    std::optional<std::uint32_t> field_value(const json& object, const std::string& where, const char* key,
                                             std::uint32_t max, const READABLE* readable = nullptr);
    void read_identity(const json& file);
    void read_can_rate(const json& file);
    void read_filters(const json& file);
    void check_custom_rate();
    void check_register_view();
    bool known_keys(const json& object, const std::string& where, std::span<const std::string_view> keys);
    bool known(const char* key) const { return base_known_ || given_.contains(key); }
    void refuse(BILINGUAL_TEXT message)
    {
        if (error_.empty())
            error_ = std::move(message);
    }

    DEVICE_PARAMS rec_;
    const bool base_known_;
    std::set<std::string> given_;  // top-level fields the file sets
    std::optional<double> custom_rate_;
    std::optional<std::uint32_t> register_view_;
    BILINGUAL_TEXT error_;
};

template <class T>
void store(T& field, std::optional<std::uint32_t> v)
{
    if (v)
        field = static_cast<T>(*v);
}

bool config_reader::take(const json& file)
{
    if (!file.is_object()) {
        refuse(with_arguments(TEXT_PROFILE_NOT_OBJECT, {}));
        return false;
    }
    if (!known_keys(file, "", TOP_KEYS))
        return false;
    read_identity(file);
    store(rec_.uart_rate_code, field_value(file, "", "uart_rate_code", U8, &UART_RATE));
    store(rec_.uart_parity_code, field_value(file, "", "uart_parity_code", U8, &UART_PARITY));
    store(rec_.uart_data_bits, field_value(file, "", "uart_data_bits", U8));
    store(rec_.uart_stop_code, field_value(file, "", "uart_stop_code", U8, &UART_STOP));
    store(rec_.uart_reserved, field_value(file, "", "uart_reserved", U8));
    read_can_rate(file);
    store(rec_.sjw_index, field_value(file, "", "sjw_index", U8));
    store(rec_.tseg1_index, field_value(file, "", "tseg1_index", U8));
    store(rec_.tseg2_index, field_value(file, "", "tseg2_index", U8));
    store(rec_.brp, field_value(file, "", "brp", U16));
    store(rec_.can_id, field_value(file, "", "can_id", U32, &CAN_ID_HEX));
    register_view_ = field_value(file, "", "register_view", U32);  // checked, never written
    store(rec_.frame_type, field_value(file, "", "frame_type", U8, &FRAME));
    store(rec_.filter_enable, field_value(file, "", "filter_enable", U8));
    store(rec_.conv_mode, field_value(file, "", "conv_mode", U8, &CONV_MODE));
    store(rec_.conv_direction, field_value(file, "", "conv_direction", U8, &CONV_DIRECTION));
    store(rec_.carry_frame_info, field_value(file, "", "carry_frame_info", U8));
    store(rec_.carry_frame_id, field_value(file, "", "carry_frame_id", U8));
    store(rec_.id_offset, field_value(file, "", "id_offset", U8));
    store(rec_.id_length, field_value(file, "", "id_length", U8));
    read_filters(file);
    check_custom_rate();
    check_register_view();
    return error_.empty();
}

bool config_reader::known_keys(const json& object, const std::string& where, std::span<const std::string_view> keys)
{
    for (const auto& item : object.items())
        if (std::find(keys.begin(), keys.end(), item.key()) == keys.end()) {
            refuse(with_arguments(TEXT_PROFILE_UNKNOWN_KEY,
                                  {where + item.key(), where + closest_name(item.key(), keys)}));
            return false;
        }
    return true;
}

std::optional<std::uint32_t> config_reader::field_value(const json& object, const std::string& where, const char* key,
                                                        std::uint32_t max, const READABLE* readable)
{
    if (!error_.empty())
        return std::nullopt;
    std::optional<std::uint32_t> code;
    if (const auto it = object.find(key); it != object.end()) {
        const std::optional<std::uint64_t> n = as_number(*it);
        if (!n) {
            refuse(with_arguments(TEXT_PROFILE_NOT_NUMBER, {where + key, it->dump()}));
            return std::nullopt;
        }
        if (*n > max) {
            refuse(with_arguments(TEXT_PROFILE_TOO_LARGE, {where + key, value_text(key, *n), value_text(key, max)}));
            return std::nullopt;
        }
        code = static_cast<std::uint32_t>(*n);
    }
    std::optional<std::uint32_t> named;
    if (readable)
        if (const auto it = object.find(readable->key); it != object.end()) {
            BILINGUAL_TEXT why;
            named = code_of_readable(*readable, *it, max, why);
            if (!named) {
                refuse(with_arguments(TEXT_PROFILE_BAD_READABLE, {where + readable->key, it->dump(), why}));
                return std::nullopt;
            }
            if (code && *code != *named) {
                refuse(with_arguments(TEXT_PROFILE_DISAGREE,
                                      {where + key, value_text(key, *code), where + readable->key, it->dump(),
                                       readable->key, key, value_text(key, *named)}));
                return std::nullopt;
            }
        }
    const std::optional<std::uint32_t> v = code ? code : named;
    if (v && where.empty())
        given_.insert(key);
    return v;
}

void config_reader::read_identity(const json& file)
{
    // Never written; a value of the wrong kind is still a mistake in the file.
    for (const char* key : IDENTITY_KEYS)
        if (const auto it = file.find(key); it != file.end() && !it->is_string())
            refuse(with_arguments(TEXT_PROFILE_NOT_TEXT, {key, it->dump()}));
    for (const char* key : {"model_hex", "fw_version_hex"})
        if (const auto it = file.find(key); it != file.end() && it->is_string() && !bytes_of_hex(it->get<std::string>()))
            refuse(with_arguments(TEXT_PROFILE_NOT_BYTES_HEX, {key, it->dump()}));
}

void config_reader::read_can_rate(const json& file)
{
    const std::optional<std::uint32_t> code = field_value(file, "", "can_rate_code", U8);
    store(rec_.can_rate_code, code);
    const auto it = file.find("can_rate");
    if (it == file.end() || !error_.empty())
        return;
    if (!it->is_number()) {
        refuse(with_arguments(TEXT_PROFILE_CAN_RATE_NOT_NUMBER, {it->dump()}));
        return;
    }
    const double kbps = it->get<double>();
    if (!code) {
        const std::optional<std::uint32_t> listed = fixed_can_code(kbps);
        if (!listed) {
            refuse(with_arguments(TEXT_PROFILE_CAN_RATE_NOT_LISTED,
                                  {it->dump(), fixed_can_rates(), std::to_string(CUSTOM_RATE_CODE)}));
            return;
        }
        rec_.can_rate_code = static_cast<std::uint8_t>(*listed);
        given_.insert("can_rate_code");
    } else if (*code == CUSTOM_RATE_CODE) {
        custom_rate_ = kbps;  // checked against the timing once the whole record is known
    } else if (const auto listed = fixed_can_kbps(*code); !listed || static_cast<double>(*listed) != kbps) {
        refuse(listed ? with_arguments(TEXT_PROFILE_CAN_RATE_DISAGREES,
                                       {std::to_string(*code), it->dump(), std::to_string(*listed)})
                      : with_arguments(TEXT_PROFILE_CAN_RATE_CODE_NO_RATE, {std::to_string(*code), it->dump()}));
    }
}

void config_reader::read_filters(const json& file)
{
    const auto it = file.find("filters");
    if (it == file.end() || !error_.empty())
        return;
    if (!it->is_array() || it->size() != FILTER_COUNT) {
        refuse(with_arguments(TEXT_PROFILE_FILTERS_NOT_LIST, {std::to_string(FILTER_COUNT)}));
        return;
    }
    for (std::size_t k = 0; k < FILTER_COUNT && error_.empty(); ++k) {
        const json& e = (*it)[k];
        const std::string where = "filters[" + std::to_string(k) + "].";
        if (!e.is_object()) {
            refuse(with_arguments(TEXT_PROFILE_NOT_OBJECT_ENTRY, {"filters[" + std::to_string(k) + "]", e.dump()}));
            return;
        }
        if (!known_keys(e, where, FILTER_KEYS))
            return;
        FILTER_ENTRY& f = rec_.filters[k];
        store(f.type, field_value(e, where, "type", U8, &FILTER_TYPE));
        store(f.acceptance, field_value(e, where, "acceptance", U32, &ACCEPTANCE_HEX));
        store(f.mask, field_value(e, where, "mask", U32, &MASK_HEX));
    }
}

void config_reader::check_custom_rate()
{
    if (!custom_rate_ || !error_.empty())
        return;
    if (!known("sjw_index") || !known("tseg1_index") || !known("tseg2_index") || !known("brp"))
        return;  // the module's timing decides; checked once it is read
    const std::optional<double> timing = custom_can_kbps(rec_);
    char given[32];
    std::snprintf(given, sizeof given, "%g", *custom_rate_);
    const BILINGUAL_TEXT indexes =
        with_arguments(TEXT_PROFILE_TIMING_FIELDS, {std::to_string(rec_.sjw_index), std::to_string(rec_.tseg1_index),
                                                    std::to_string(rec_.tseg2_index), std::to_string(rec_.brp)});
    if (!timing) {
        refuse(with_arguments(TEXT_PROFILE_CUSTOM_NO_RATE, {given, indexes}));
    } else if (std::abs(*timing - *custom_rate_) >= 0.005) {
        char computed[32];
        std::snprintf(computed, sizeof computed, "%g", *timing);
        refuse(with_arguments(TEXT_PROFILE_CUSTOM_DISAGREES, {given, indexes, computed}));
    }
}

void config_reader::check_register_view()
{
    if (!register_view_ || !error_.empty() || !known("sjw_index") || !known("tseg1_index") || !known("tseg2_index"))
        return;
    const std::uint32_t v = *register_view_;
    const std::uint32_t sjw = v >> 24;
    const std::uint32_t tseg1 = (v >> 16) & 0xFF;
    const std::uint32_t tseg2 = (v >> 8) & 0xFF;
    if (sjw != rec_.sjw_index || tseg1 != rec_.tseg1_index || tseg2 != rec_.tseg2_index)
        refuse(with_arguments(TEXT_PROFILE_REGISTER_VIEW,
                              {hex_text(v), std::to_string(sjw), std::to_string(tseg1), std::to_string(tseg2),
                               std::to_string(rec_.sjw_index), std::to_string(rec_.tseg1_index),
                               std::to_string(rec_.tseg2_index)}));
}

// --- What the window offers --------------------------------------------------------------

// A field and the values the window offers for it: the codes of its list or check box, or a
// rule of the custom timing in words.
struct OFFERED {
    const char* key;
    std::uint32_t (*get)(const DEVICE_PARAMS&);
    const CODE_TABLE* codes;
    bool (*offered)(const DEVICE_PARAMS&, std::uint32_t) = nullptr;
    const char* values = nullptr;
};

bool custom(const DEVICE_PARAMS& p) { return p.can_rate_code == CUSTOM_RATE_CODE; }

const OFFERED OFFERED_VALUES[] = {
    {"uart_rate_code", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.uart_rate_code; }, &UART_RATE_CODES},
    {"uart_parity_code", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.uart_parity_code; }, &UART_PARITY_CODES},
    {"uart_data_bits", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.uart_data_bits; }, &UART_DATA_BITS_CODES},
    {"uart_stop_code", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.uart_stop_code; }, &UART_STOP_CODES},
    {"can_rate_code", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.can_rate_code; }, &CAN_RATE_CODES},
    {"sjw_index", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.sjw_index; }, nullptr,
     [](const DEVICE_PARAMS& p, std::uint32_t v) { return !custom(p) || v < SEGMENT_LABELS.size(); },
     "0..15 with the custom CAN rate"},
    {"tseg1_index", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.tseg1_index; }, nullptr,
     [](const DEVICE_PARAMS& p, std::uint32_t v) { return !custom(p) || v < SEGMENT_LABELS.size(); },
     "0..15 with the custom CAN rate"},
    {"tseg2_index", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.tseg2_index; }, nullptr,
     [](const DEVICE_PARAMS& p, std::uint32_t v) { return !custom(p) || v < TSEG2_LABEL_COUNT; },
     "0..7 with the custom CAN rate"},
    {"brp", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.brp; }, nullptr,
     [](const DEVICE_PARAMS& p, std::uint32_t v) { return !custom(p) || prescaler_in_range(static_cast<std::int32_t>(v)); },
     "1..1024 with the custom CAN rate"},
    {"frame_type", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.frame_type; }, &FRAME_TYPE_CODES},
    {"filter_enable", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.filter_enable; }, &FILTER_ENABLE_CODES},
    {"conv_mode", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.conv_mode; }, &CONV_MODE_CODES},
    {"conv_direction", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.conv_direction; }, &CONV_DIRECTION_CODES},
    {"carry_frame_info", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.carry_frame_info; }, &CARRY_CODES},
    {"carry_frame_id", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.carry_frame_id; }, &CARRY_CODES},
    {"id_offset", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.id_offset; }, &ID_OFFSET_CODES},
    {"id_length", [](const DEVICE_PARAMS& p) -> std::uint32_t { return p.id_length; }, &ID_LENGTH_CODES},
};

bool is_offered(const OFFERED& o, const DEVICE_PARAMS& p, std::uint32_t v)
{
    return o.codes != nullptr ? row_of(*o.codes, v) != nullptr : o.offered(p, v);
}

std::string offered_text(const OFFERED& o) { return o.codes != nullptr ? offered_codes(*o.codes) : o.values; }

UNOFFERED_VALUE not_offered(const std::string& key, std::uint32_t value, const std::string& values)
{
    return {key, value_text(key.substr(key.rfind('.') + 1), value), values};
}

}  // namespace

ordered_json params_to_json(const DEVICE_PARAMS& p)
{
    auto put_name = [](ordered_json& j, const char* key, const CODE_TABLE& table, std::uint32_t code) {
        if (const auto word = word_of_code(table, code))
            j[key] = *word;
    };
    ordered_json j;
    // The module's texts as the window shows them, and their bytes where the text cannot
    // give them back.
    auto put_text = [&j](const char* key, const char* hex_key, const std::string& bytes) {
        const MODULE_TEXT text = module_text(bytes);
        j[key] = text.text;
        if (!text.exact)
            j[hex_key] = bytes_hex(bytes);
    };
    put_text("model", "model_hex", p.model);
    put_text("fw_version", "fw_version_hex", p.fw_version);
    j["serial_no"] = serial_no_text(p.serial_no);

    j["uart_rate_code"] = p.uart_rate_code;
    if (const CODE_ROW* rate = row_of(UART_RATE_CODES, p.uart_rate_code))
        j["uart_rate"] = static_cast<std::uint32_t>(rate->line);
    j["uart_parity_code"] = p.uart_parity_code;
    put_name(j, "uart_parity", UART_PARITY_CODES, p.uart_parity_code);
    j["uart_data_bits"] = p.uart_data_bits;
    j["uart_stop_code"] = p.uart_stop_code;
    put_name(j, "uart_stop_bits", UART_STOP_CODES, p.uart_stop_code);
    j["uart_reserved"] = p.uart_reserved;

    j["can_rate_code"] = p.can_rate_code;
    if (p.can_rate_code == CUSTOM_RATE_CODE) {
        if (const std::optional<double> kbps = custom_can_kbps(p))
            j["can_rate"] = *kbps;
    } else if (const auto kbps = fixed_can_kbps(p.can_rate_code)) {
        j["can_rate"] = *kbps;
    }
    j["sjw_index"] = p.sjw_index;
    j["tseg1_index"] = p.tseg1_index;
    j["tseg2_index"] = p.tseg2_index;
    j["brp"] = p.brp;
    j["can_id"] = p.can_id;
    j["can_id_hex"] = hex_text(p.can_id);
    j["register_view"] = p.register_view;
    j["frame_type"] = p.frame_type;
    put_name(j, "frame", FRAME_TYPE_CODES, p.frame_type);
    j["filter_enable"] = p.filter_enable;

    j["conv_mode"] = p.conv_mode;
    put_name(j, "conv_mode_name", CONV_MODE_CODES, p.conv_mode);
    j["conv_direction"] = p.conv_direction;
    put_name(j, "conv_direction_name", CONV_DIRECTION_CODES, p.conv_direction);
    j["carry_frame_info"] = p.carry_frame_info;
    j["carry_frame_id"] = p.carry_frame_id;
    j["id_offset"] = p.id_offset;
    j["id_length"] = p.id_length;

    ordered_json filters = ordered_json::array();
    for (const FILTER_ENTRY& f : p.filters) {
        ordered_json e;
        e["type"] = f.type;
        put_name(e, "type_name", FILTER_TYPE_CODES, f.type);
        e["acceptance"] = f.acceptance;
        e["acceptance_hex"] = hex_text(f.acceptance);
        e["mask"] = f.mask;
        e["mask_hex"] = hex_text(f.mask);
        filters.push_back(std::move(e));
    }
    j["filters"] = std::move(filters);
    return j;
}

std::optional<json> parse_config_text(std::string_view text, BILINGUAL_TEXT& error)
{
    // One set of keys per object being parsed: a key given twice would silently lose its
    // first value.
    std::vector<std::set<std::string>> open_objects;
    std::string twice;
    const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start)
            open_objects.emplace_back();
        else if (event == json::parse_event_t::object_end && !open_objects.empty())
            open_objects.pop_back();
        else if (event == json::parse_event_t::key && !open_objects.empty() &&
                 !open_objects.back().insert(parsed.get<std::string>()).second && twice.empty())
            twice = parsed.get<std::string>();
        return true;
    };
    try {
        json j = json::parse(text.begin(), text.end(), watch);
        if (!twice.empty()) {
            error = with_arguments(TEXT_PROFILE_KEY_TWICE, {twice});
            return std::nullopt;
        }
        return j;
    } catch (const json::exception& e) {
        std::string what = e.what();
        if (const std::size_t end = what.find("] "); what.rfind("[json.exception", 0) == 0 && end != std::string::npos)
            what.erase(0, end + 2);
        // The parser's words are English; the other language gives the place, counted as the
        // parser counts it (the byte it stopped at, lines from 1).
        std::size_t stop = text.size();
        if (const auto* parse = dynamic_cast<const json::parse_error*>(&e); parse != nullptr && parse->byte > 0)
            stop = std::min(parse->byte - 1, text.size());
        const std::string_view before = text.substr(0, stop);
        const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t line_start = before.rfind('\n');
        const std::size_t column = stop - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
        const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
        error = with_arguments(blank ? TEXT_PROFILE_EMPTY : TEXT_PROFILE_NOT_JSON,
                               {what, std::to_string(line), std::to_string(column)});
        return std::nullopt;
    }
}

std::optional<json> parse_config_text(std::string_view text, std::string& error)
{
    BILINGUAL_TEXT reason;
    std::optional<json> parsed = parse_config_text(text, reason);
    error = reason.english;
    return parsed;
}

std::string json_text(const ordered_json& value)
{
    // Texts are valid UTF-8 by construction (module_text); should one not be, it is shown
    // with replacement characters rather than refused.
    return value.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string profile_text(const DEVICE_PARAMS& params, profile_identity identity)
{
    ordered_json profile = params_to_json(params);
    if (identity == profile_identity::left_out)
        for (const char* key : IDENTITY_KEYS)
            profile.erase(key);
    return json_text(profile);
}

std::string suggested_profile_name(const DEVICE_PARAMS& params, profile_identity identity)
{
    if (identity == profile_identity::left_out)
        return "profile.json";
    std::string name = module_text(params.model).text + "_" + serial_no_text(params.serial_no);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x80 && !is_decimal_digit(c) && !((c | 0x20) >= 'a' && (c | 0x20) <= 'z') &&
            c != '-' && c != '.')
            c = '_';
    if (name.front() == '.')
        name.front() = '_';  // no hidden file
    return name + ".json";
}

bool write_profile(const std::string& path, const DEVICE_PARAMS& params, BILINGUAL_TEXT& error,
                   profile_identity identity)
{
    return write_whole_file(path, profile_text(params, identity), error);
}

bool write_profile(const std::string& path, const DEVICE_PARAMS& params, std::string& error)
{
    BILINGUAL_TEXT reason;
    const bool written = write_profile(path, params, reason);
    error = reason.english;
    return written;
}

std::optional<json> read_profile(const std::string& path, BILINGUAL_TEXT& error)
{
    const std::optional<std::string> text = read_limited_file(path, CONFIG_FILE_LIMIT, error);
    if (!text)
        return std::nullopt;
    return profile_of_text(*text, error);
}

std::optional<json> read_profile(const std::string& path, std::string& error)
{
    BILINGUAL_TEXT reason;
    std::optional<json> profile = read_profile(path, reason);
    error = reason.english;
    return profile;
}

std::optional<json> profile_of_text(std::string_view text, BILINGUAL_TEXT& error)
{
    std::optional<json> content = parse_config_text(text, error);
    if (!content || !check_config(*content, error))
        return std::nullopt;
    return content;
}

std::optional<json> profile_of_text(std::string_view text, std::string& error)
{
    BILINGUAL_TEXT reason;
    std::optional<json> profile = profile_of_text(text, reason);
    error = reason.english;
    return profile;
}

bool check_config(const json& file, BILINGUAL_TEXT& error)
{
    config_reader reader(DEVICE_PARAMS{}, false);
    const bool ok = reader.take(file);
    error = reader.error();
    return ok;
}

bool check_config(const json& file, std::string& error)
{
    BILINGUAL_TEXT reason;
    const bool ok = check_config(file, reason);
    error = reason.english;
    return ok;
}

bool merge_config(const json& file, const DEVICE_PARAMS& module, DEVICE_PARAMS& merged, BILINGUAL_TEXT& error)
{
    config_reader reader(module, true);
    if (!reader.take(file)) {
        error = reader.error();
        return false;
    }
    error = {};
    merged = reader.record();
    return true;
}

bool merge_config(const json& file, const DEVICE_PARAMS& module, DEVICE_PARAMS& merged, std::string& error)
{
    BILINGUAL_TEXT reason;
    const bool ok = merge_config(file, module, merged, reason);
    error = reason.english;
    return ok;
}

std::vector<std::string> config_notes(const json& file, const DEVICE_PARAMS& module)
{
    std::vector<std::string> notes;
    // The texts as read prints them; a *_hex by the bytes it stands for.
    const ordered_json own = params_to_json(module);
    const std::pair<const char*, const std::string*> bytes_of[] = {{"model_hex", &module.model},
                                                                   {"fw_version_hex", &module.fw_version}};
    for (const char* key : IDENTITY_KEYS) {
        const auto it = file.find(key);
        if (it == file.end() || !it->is_string())
            continue;
        ordered_json mine = own.value(key, ordered_json());
        bool differs = !mine.is_string() || it->get<std::string>() != mine.get<std::string>();
        for (const auto& [hex_key, bytes] : bytes_of)
            if (std::string_view(key) == hex_key) {
                mine = bytes_hex(*bytes);
                differs = bytes_of_hex(it->get<std::string>()) != *bytes;
            }
        if (differs)
            notes.push_back(std::string(key) + " is " + json_line(*it) + " in the file and " + json_line(mine) +
                            " on the module; the identity is the module's own and is not written");
    }
    return notes;
}

std::vector<UNOFFERED_VALUE> unoffered_values(const DEVICE_PARAMS& module, const DEVICE_PARAMS& merged)
{
    std::vector<UNOFFERED_VALUE> values;
    for (const OFFERED& o : OFFERED_VALUES) {
        const std::uint32_t v = o.get(merged);
        if (v != o.get(module) && !is_offered(o, merged, v))
            values.push_back(not_offered(o.key, v, offered_text(o)));
    }
    for (std::size_t k = 0; k < FILTER_COUNT; ++k) {
        const FILTER_ENTRY& f = merged.filters[k];
        const FILTER_ENTRY& held = module.filters[k];
        const std::string where = "filters[" + std::to_string(k) + "].";
        if (row_of(FILTER_TYPE_CODES, f.type) == nullptr) {
            if (f.type != held.type)
                values.push_back(not_offered(where + "type", f.type, offered_codes(FILTER_TYPE_CODES)));
            continue;
        }
        // A code's range is its frame type's: a new type checks both codes again.
        const std::uint32_t limit = filter_code_limit(f.type);
        const std::string range = "0x0.." + hex_text(limit) + (f.type == 1 ? " for a standard" : " for an extended") +
                                  " filter";
        const bool new_type = f.type != held.type;
        if (f.type != 0 && f.acceptance > limit && (new_type || f.acceptance != held.acceptance))
            values.push_back(not_offered(where + "acceptance", f.acceptance, range));
        if (f.type != 0 && f.mask > limit && (new_type || f.mask != held.mask))
            values.push_back(not_offered(where + "mask", f.mask, range));
    }
    return values;
}

std::string unoffered_text(const UNOFFERED_VALUE& value)
{
    return value.field + " " + value.value + " (the window offers " + value.offered + ")";
}

}  // namespace corvel
