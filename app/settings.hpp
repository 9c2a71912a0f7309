// The settings file: the PC-side port settings, the language, the console's two hexadecimal
// modes and the last firmware image, kept from one run to the next in one section of a
// small initialisation file.
//
// Linux: $XDG_CONFIG_HOME/velmora/Quenby.ini (default ~/.config/velmora/Quenby.ini).
// Windows: C:\velmora\Quenby.ini. The file is UTF-8.
//
// Reading follows the Windows profile functions: section and key names match without
// regard to case, blanks around keys and values are dropped, the first matching key wins,
// both line ends are read. Failures are never reported while reading: what cannot be read
// gives the defaults.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvel {

// The ten values, with the defaults of a missing file or key.
struct SETTINGS {
    int serial = 0;   // index in the port list (port serial + 1)
    int bitrate = 0;  // index in the PC baud-rate list, 0 is "AUTO"
    int check = 0;    // parity index: NONE, ODD, EVEN
    int len = 1;      // data-bits index: 7, 8
    int stop = 0;     // stop-bits index: 1, 1.5, 2
    std::string path; // full path of the firmware image last chosen
    std::string name; // its file-name part
    std::string english = "c";  // language flag: "c" Chinese, anything else English
    int hexrev = 0;   // console shows received bytes in hexadecimal
    int hexsend = 0;  // console test data is hexadecimal

    // The console's options beyond the classic ones, in a section of their own that is
    // written only when one of them is set, so a file with the defaults stays as it always
    // was, and tools that know only the first section are not disturbed.
    int milliseconds = 0;  // the log's time suffix shows milliseconds
    int history = 0;       // the send box remembers the texts sent (up and down arrows)
    std::string log_file;  // every log entry is also appended to this file (empty: none)
};

inline constexpr std::string_view SETTINGS_SECTION = "*****************pc serial****************";
inline constexpr std::string_view CONSOLE_SECTION = "console";
inline constexpr std::string_view SETTINGS_FILE_NAME = "Quenby.ini";

// path, name and the log file are cut to this many characters when read, "english" to one.
inline constexpr std::size_t SETTINGS_TEXT_LIMIT = 1023;

// A settings file longer than this is not read at all (treated as missing).
inline constexpr std::size_t SETTINGS_FILE_LIMIT = 1024 * 1024;

// Reads the values from the content of a settings file.
SETTINGS parse_settings(std::string_view content);

// The whole file that save_settings writes: the section, then the ten keys in order; then
// the console section with its three keys when one of them is set.
std::string format_settings(const SETTINGS& settings);

// Reads the settings file at file; a missing, unreadable or oversized file gives defaults.
SETTINGS load_settings(const std::filesystem::path& file);

// Replaces the settings file at file with the ten values (anything else it held is gone).
// The new content is written beside it and renamed over it, so a failed save leaves the
// old file as it was. False when the file could not be written.
bool save_settings(const std::filesystem::path& file, const SETTINGS& settings);

// The folder of the settings file, the file itself, and the ports folder: symbolic links
// COMn there name the device of port COMn. The ports folder is "ports" beside the settings
// file unless the environment variable CORVEL_PORTS_DIR names another one.
inline constexpr const char* PORTS_DIR_VARIABLE = "CORVEL_PORTS_DIR";
std::filesystem::path settings_directory();
std::filesystem::path settings_path();
std::filesystem::path ports_directory();

// Creates the settings folder and any missing folder above it; failures are ignored.
void ensure_settings_directory();

}  // namespace corvel
