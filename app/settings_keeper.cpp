#include "app/settings_keeper.hpp"

#include "lang/c_locale_chars.hpp"

#include <string>
#include <vector>
#include <utility>

namespace corvel {

settings_keeper::settings_keeper(std::filesystem::path file) : file_(std::move(file)), values_(load_settings(file_)) {}

std::int32_t settings_keeper::remembered_rate(std::string_view port) const { return corvel::remembered_rate(values_, port); }

void settings_keeper::rate_found(std::string_view port, std::int32_t rate)
{
    // Kept even when the file held the same rate at start-up: the command line may change it
    // meanwhile, and what this run found last is the newer.
    if (rate <= 0)
        return;
    remember_rate(values_, port, rate);
    std::erase_if(found_, [&](const REMEMBERED_RATE& r) { return same_ascii_name(r.port, port); });
    found_.push_back({std::string(port), rate});
}

bool settings_keeper::save()
{
    SETTINGS written = values_;
    written.remembered_rates = load_settings(file_).remembered_rates;
    for (const REMEMBERED_RATE& found : found_)
        remember_rate(written, found.port, found.rate);
    return save_settings(file_, written);
}

}  // namespace corvel
