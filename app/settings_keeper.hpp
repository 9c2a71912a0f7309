// The settings of one run of the window: the file is read once at start-up; while the window
// runs, its parts ask the values kept here and tell what changes (the rate AUTO found on a
// port); when it closes they are written once.
//
// Only the remembered rates are shared with another writer: the command line (`corvel
// --remember`) may add some to the file while the window runs. The window's write keeps
// those, with the rates found in this run over them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/settings.hpp"

namespace corvel {

class settings_keeper {
public:
    // Reads `file` (a missing or unreadable file gives the defaults).
    explicit settings_keeper(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    const SETTINGS& values() const { return values_; }
    // The window's parts put their values here before the write.
    SETTINGS& values() { return values_; }

    // The rate to try first on `port`: the one found last in this run, else the one the file
    // held at start-up; 0 when none.
    std::int32_t remembered_rate(std::string_view port) const;
    // AUTO found `rate` on `port`.
    void rate_found(std::string_view port, std::int32_t rate);

    // Writes the file: the values, with the remembered rates the file holds by now and the
    // rates found in this run over them. False when it could not be written.
    bool save();

private:
    std::filesystem::path file_;
    SETTINGS values_;
    std::vector<REMEMBERED_RATE> found_;  // in the order found
};

}  // namespace corvel
