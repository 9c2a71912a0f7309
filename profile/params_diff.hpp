// The comparison of two configurations field by field: what differs between the module and a
// profile (`corvel diff`, the window's comparison before a save), or between what a save sent
// and what the module holds afterwards (`corvel save --verify`).
//
// Fields are named as the profile names them ("can_id", "filters[3].mask", the filter counted
// from 0 as in the file); values are given in the readable forms the profile prints beside the
// codes (a rate in bit/s or kbit/s, "0x123", the word of a coded field), a code
// outside its list as "code N"; and, for the Chinese window, as that window names them (its
// list items, "代码 N"). Each field carries its caption in both languages (the filter counted
// from 1 there, as the window's filter list shows it). The identity and the register
// view are no configuration and are never compared.
#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "lang/lang.hpp"
#include "protocol/device_params.hpp"

namespace corvel {

struct FIELD_DIFFERENCE {
    std::string field;            // "can_id", "filters[3].mask"
    std::string first;            // the value in the first record, readable as the profile prints it
    std::string second;           // the value in the second record, the same way
    std::string caption_chinese;  // "CAN标识符", "滤波器4 过滤屏蔽码"
    std::string caption_english;  // "CAN ID", "Filter 4 mask"
    std::string first_chinese;    // the values as the Chinese window names them ("扩展帧", "代码 9")
    std::string second_chinese;
    friend bool operator==(const FIELD_DIFFERENCE&, const FIELD_DIFFERENCE&) = default;
};

// The caption and the two values in a language of the window (English: as the profile prints
// the values).
std::string_view caption_in(const FIELD_DIFFERENCE& difference, interface_language language);
std::string_view first_in(const FIELD_DIFFERENCE& difference, interface_language language);
std::string_view second_in(const FIELD_DIFFERENCE& difference, interface_language language);

// The configuration fields whose values differ between `first` and `second`, in the profile's
// order.
std::vector<FIELD_DIFFERENCE> params_differences(const DEVICE_PARAMS& first, const DEVICE_PARAMS& second);
// The same among `fields` only.
std::vector<FIELD_DIFFERENCE> params_differences(const DEVICE_PARAMS& first, const DEVICE_PARAMS& second,
                                                 const std::set<std::string>& fields);

// The configuration fields a profile names: its keys, a readable form counted as its code's
// field ("uart_rate" names uart_rate_code, "can_id_hex" can_id), and "filters[k].type" and
// so on for the keys of each filter entry. A file that is no object names none. The identity
// and the register view are never written, so they are never among them.
std::set<std::string> named_fields(const nlohmann::json& file);

// What a save of `file` would change on a module holding `module`: the file laid over the
// module as a save lays it, and the fields it names whose values differ (first the module's,
// second the file's). False with `error` set when the file is refused.
bool file_differences(const nlohmann::json& file, const DEVICE_PARAMS& module,
                      std::vector<FIELD_DIFFERENCE>& differences, std::string& error);

}  // namespace corvel
