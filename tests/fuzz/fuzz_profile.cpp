// Any text read as a configuration profile (what corvel save and diff take and the window
// imports): reading must never fail other than by refusing, a refusal must say why, and a
// profile that is taken must lay over a record and compare with it without surprises: the
// fields that differ are fields the profile names, and the merged record's own profile reads
// back as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "profile/params_diff.hpp"
#include "profile/params_json.hpp"
#include "tests/support/sample_params.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<nlohmann::json> profile = corvel::profile_of_text(text, error);
    if (!profile) {
        if (error.empty())
            std::abort();
        return 0;
    }
    const corvel::DEVICE_PARAMS module = corvel::factory_record();
    corvel::DEVICE_PARAMS merged;
    if (!corvel::merge_config(*profile, module, merged, error))
        return 0;
    const std::set<std::string> named = corvel::named_fields(*profile);
    for (const corvel::FIELD_DIFFERENCE& d : corvel::params_differences(module, merged))
        if (!named.contains(d.field))
            std::abort();
    // As the module reports it after the save: the register view shows the new timing.
    merged.register_view = static_cast<std::uint32_t>(merged.sjw_index) << 24 |
                           static_cast<std::uint32_t>(merged.tseg1_index) << 16 |
                           static_cast<std::uint32_t>(merged.tseg2_index) << 8;
    // The identity is whatever bytes a module holds: printed all the same, and taken back. (The
    // text is JSON, so its own bytes are UTF-8; with their top bit turned over they are not.)
    auto bytes_of = [](std::string_view part) {
        std::string bytes(part);
        for (char& c : bytes)
            c = static_cast<char>(c ^ 0x80);
        return bytes;
    };
    merged.model = bytes_of(text.substr(0, 16));
    merged.fw_version = bytes_of(text.substr(text.size() / 2, 4));
    corvel::DEVICE_PARAMS again;
    const nlohmann::json printed = nlohmann::json::parse(corvel::profile_text(merged));
    if (!corvel::merge_config(printed, module, again, error))
        std::abort();
    again.model = merged.model;
    again.fw_version = merged.fw_version;
    again.serial_no = merged.serial_no;
    again.register_view = merged.register_view;
    if (!(again == merged))
        std::abort();
    return 0;
}
