// The module's identity and configuration as JSON, the form in which `corvel read` prints
// it and `corvel save` takes it.
//
// One key per field of DEVICE_PARAMS with the field's name and its code as the module keeps
// it (serial_no as twelve lower-case hexadecimal digits, filters as a list of 14 objects
// with type, acceptance and mask), and beside the codes that have a readable meaning a key
// with that meaning (uart_rate 9600, can_rate "250k  bps", ...), which save ignores.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "protocol/device_params.hpp"

namespace corvel::cli {

nlohmann::ordered_json params_to_json(const DEVICE_PARAMS& params);

// Takes the configuration from JSON for a save. Identity fields and meanings are ignored.
// Every configuration field must be present, except uart_reserved (default 0),
// filter_enable (default 1), and the four custom-timing fields (default 0) unless
// can_rate_code is the custom code. Numbers may also be written as texts "0x7FF" or "2047".
// Each value is checked against its range; the first one out of range (or missing, or of the
// wrong kind) gives false and a message naming the field in `error`.
bool params_from_json(const nlohmann::json& json, DEVICE_PARAMS& params, std::string& error);

}  // namespace corvel::cli
