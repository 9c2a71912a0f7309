// The module's identity and configuration as JSON, the profile: what `corvel read` prints
// and the window exports, what `corvel save` and `corvel diff` take and the window imports.
//
// read prints one key per field of DEVICE_PARAMS, named as the field, with the value the
// module keeps (model and fw_version as the window shows them, lang/module_text, with
// model_hex and fw_version_hex beside them holding the bytes when the text cannot give them
// back; serial_no as twelve lower-case hexadecimal digits, filters as a list of 14
// objects), and beside each code that has one its readable form: uart_rate (bit/s),
// uart_parity, uart_stop_bits, can_rate (kbit/s, a number), can_id_hex, frame,
// conv_mode_name, conv_direction_name, and per filter type_name, acceptance_hex, mask_hex.
// A code outside its list has no readable form.
//
// save (and an import) takes the same form, whole or in part:
// - a field the file leaves out keeps the module's value (save reads the module first);
// - a readable form stands for its code when the code is left out, and must agree with the
//   code when both are there;
// - every value its field can hold is taken, so whatever read printed goes back unchanged;
//   unoffered_values names the values it changes to ones the window cannot show;
// - the identity (model, model_hex, fw_version, fw_version_hex, serial_no) and register_view
//   are never written (a *_hex must be bytes in hexadecimal), and
//   register_view must agree with sjw_index, tseg1_index and tseg2_index;
// - an unknown key (named with the closest valid one), a key given twice, a value of the
//   wrong kind or too large for its field refuses the whole file; the reason is given in both
//   languages (the command line prints the English one).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/added_texts.hpp"
#include "protocol/device_params.hpp"

namespace corvel {

nlohmann::ordered_json params_to_json(const DEVICE_PARAMS& params);

// JSON as the tool writes it (a profile, the command line's output): indented by two, with a
// final line end, and never refused for the bytes of a text (an invalid one is shown with
// replacement characters).
std::string json_text(const nlohmann::ordered_json& value);

// Whether a profile carries the module's identity (model, fw_version, serial_no): the window
// leaves it out until it has read one.
enum class profile_identity { included, left_out };

// The profile of a record: params_to_json as indented text with a final line end, exactly what
// `corvel read` prints.
std::string profile_text(const DEVICE_PARAMS& params, profile_identity identity = profile_identity::included);

// The file name an export suggests: "MODEL_SERIAL.json" from the identity (an ASCII character
// other than a letter, a digit, '-' or '.' becomes '_'; other characters stay), "profile.json"
// without an identity.
std::string suggested_profile_name(const DEVICE_PARAMS& params, profile_identity identity);

// Writes the profile of `params` as the whole file `path` (an old file is replaced only once
// the new one is written). False with `error` set (without the path) on failure.
bool write_profile(const std::string& path, const DEVICE_PARAMS& params, BILINGUAL_TEXT& error,
                   profile_identity identity = profile_identity::included);

// Reads a profile as a save takes it: the file `path` ("-" for standard input; a regular file
// or a pipe of at most CONFIG_FILE_LIMIT bytes), parsed and checked with check_config. No
// value and `error` (without the path) when the file cannot be taken; what the file holds is
// then laid over a record with merge_config.
std::optional<nlohmann::json> read_profile(const std::string& path, BILINGUAL_TEXT& error);
// The same for a text already read.
std::optional<nlohmann::json> profile_of_text(std::string_view text, BILINGUAL_TEXT& error);

// The text of a configuration file as JSON; no value (and `error`) for text that is not JSON
// or an object that names a key twice.
std::optional<nlohmann::json> parse_config_text(std::string_view text, BILINGUAL_TEXT& error);

// Checks everything about the file that does not depend on the module's configuration, so
// that a file that cannot be saved is refused before anything is sent.
bool check_config(const nlohmann::json& file, BILINGUAL_TEXT& error);

// The record a save writes: `module` (the configuration read from the module) with the file
// laid over it. False with `error` when the file is refused.
bool merge_config(const nlohmann::json& file, const DEVICE_PARAMS& module, DEVICE_PARAMS& merged,
                  BILINGUAL_TEXT& error);

// The same with the reasons in English, as the command line prints them.
bool write_profile(const std::string& path, const DEVICE_PARAMS& params, std::string& error);
std::optional<nlohmann::json> read_profile(const std::string& path, std::string& error);
std::optional<nlohmann::json> profile_of_text(std::string_view text, std::string& error);
std::optional<nlohmann::json> parse_config_text(std::string_view text, std::string& error);
bool check_config(const nlohmann::json& file, std::string& error);
bool merge_config(const nlohmann::json& file, const DEVICE_PARAMS& module, DEVICE_PARAMS& merged,
                  std::string& error);

// What the user should hear about a merge that goes ahead: identity fields that differ from
// the module's (they are never written).
std::vector<std::string> config_notes(const nlohmann::json& file, const DEVICE_PARAMS& module);

// A value the window cannot show: its list holds no item for it (a serial rate code 1, a CAN
// rate code 255, mode 0), or a filter code beyond its frame's identifiers. A module given one
// may become unreachable, so `corvel save` and `diff` refuse a file that sets one unless told
// to write it all the same (--force).
struct UNOFFERED_VALUE {
    std::string field;    // "uart_rate_code", "filters[0].acceptance"
    std::string value;    // as the profile writes it: "1", "0x800"
    std::string offered;  // what the window offers: "2..17"
};
// The fields whose value in `merged` (a file laid over `module`) differs from the module's
// and is one the window cannot show, in the profile's order. Values the module holds already
// are none of them: a profile read from a module saves and compares back as it was.
std::vector<UNOFFERED_VALUE> unoffered_values(const DEVICE_PARAMS& module, const DEVICE_PARAMS& merged);
// "uart_rate_code 1 (the window offers 2..17)"
std::string unoffered_text(const UNOFFERED_VALUE& value);

}  // namespace corvel
