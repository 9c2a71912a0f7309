// The settings file: the PC-side port settings, the language, the console's two hexadecimal
// modes and the last firmware image, kept from one run to the next in one section of a
// small initialisation file.
//
// Linux: $XDG_CONFIG_HOME/velmora/Quenby.ini (default ~/.config/velmora/Quenby.ini).
// Windows: C:\velmora\Quenby.ini, or velmora in the user's application-data folder where
// C:\velmora cannot be made or written. The file is UTF-8.
//
// Reading follows the Windows profile functions: section and key names match without
// regard to case, blanks around keys and values are dropped, the first matching key wins,
// both line ends are read. Failures are never reported while reading: what cannot be read
// gives the defaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/added_texts.hpp"

namespace corvel {

// The rate AUTO found on a port, kept so that the next probe of that port tries it first.
struct REMEMBERED_RATE {
    std::string port;  // the port's name as the tool opens it: "COM33", or a device path
    std::int32_t rate = 0;
    friend bool operator==(const REMEMBERED_RATE&, const REMEMBERED_RATE&) = default;
};

// One of the console's saved sends: a name, the text as the send box held it, whether it is
// hexadecimal, and the checksum that goes out behind it, by its word ("modbus"; empty: none;
// window/send_checksum reads it).
struct SAVED_SEND {
    std::string name;
    std::string text;
    bool hex = false;
    std::string checksum;
    friend bool operator==(const SAVED_SEND&, const SAVED_SEND&) = default;
};

// The ten values, with the defaults of a missing file or key. Each field names its meaning;
// the file's key is given beside it where it differs.
struct SETTINGS {
    int port = 0;       // "serial": index in the port list (COMn is index n - 1)
    int baud = 0;       // "bitrate": index in the PC baud-rate list, 0 is "AUTO"
    int parity = 0;     // "check": parity index: NONE, ODD, EVEN
    int data_bits = 1;  // "len": data-bits index: 7, 8
    int stop = 0;       // stop-bits index: 1, 1.5, 2
    std::string path;   // full path of the firmware image last chosen
    std::string name;   // its file-name part
    // "english": the language as the file keeps it, one character; language_of_setting
    // reads it (a value that begins with "c" is Chinese, anything else English).
    std::string language = "c";
    int hex_display = 0;  // "hexrev": the console shows received bytes in hexadecimal
    int hex_send = 0;     // "hexsend": the console's test data is hexadecimal

    // The console's options beyond the classic ones, in a section of their own that is
    // written only when one of them is set, so a file with the defaults stays as it always
    // was, and tools that know only the first section are not disturbed.
    int milliseconds = 0;  // the log's time suffix shows milliseconds
    int history = 0;       // the send box remembers the texts sent (up and down arrows)
    std::string log_file;  // every log entry is also appended to this file (empty: none)
    std::string checksum;  // "checksum": the word of the checksum a send ends with (empty: none)
    int repeat_ms = 1000;  // "repeatms": the repeat's interval
    int repeat_count = 0;  // "repeatcount": how many sends a repeat makes (0: until stopped)
    std::string record_folder;  // "recordfolder": the folder of the last recording of the traffic

    // The console's saved sends, in the order the list shows them, in a section of their own
    // written only when there are some.
    std::vector<SAVED_SEND> saved_sends;

    // The folder the window last exported a profile to or imported one from, in a section of
    // its own written only when it is set.
    std::string profile_folder;

    // The rate AUTO found last on each port, oldest first, in a section of its own written
    // only when it holds one (see remember_rate).
    std::vector<REMEMBERED_RATE> remembered_rates;

    // The network ports added to the window's port list ("rfc2217://cab3:7003"), in order, in
    // a section of their own written only when it holds one ("1=rfc2217://cab3:7003"). The
    // port list shows them after COM255: "serial" counts on through them.
    std::vector<std::string> network_ports;
};

inline constexpr std::string_view SETTINGS_SECTION = "*****************pc serial****************";
inline constexpr std::string_view CONSOLE_SECTION = "console";
inline constexpr std::string_view PROFILES_SECTION = "profiles";
inline constexpr std::string_view REMEMBERED_RATES_SECTION = "auto baud";
inline constexpr std::string_view NETWORK_PORTS_SECTION = "network ports";
inline constexpr std::string_view SAVED_SENDS_SECTION = "saved sends";
inline constexpr std::string_view SETTINGS_FILE_NAME = "Quenby.ini";

// path, name, the log file and the profile folder are cut to this many characters when read,
// the language ("english") to one.
inline constexpr std::size_t SETTINGS_TEXT_LIMIT = 1023;

// A settings file longer than this is not read at all (treated as missing).
inline constexpr std::size_t SETTINGS_FILE_LIMIT = 1024 * 1024;

// At most this many network ports are kept; a name that is no network port's (no "://"), one
// kept already (without regard to case) or one that cannot stand in the file is not.
inline constexpr std::size_t NETWORK_PORTS_LIMIT = 64;
bool add_network_port(SETTINGS& settings, std::string_view name);

// At most this many ports keep a remembered rate; remembering one more forgets the oldest.
inline constexpr std::size_t REMEMBERED_RATES_LIMIT = 64;

// At most this many saved sends are read; a saved send's name and text are cut to these many
// characters when read.
inline constexpr std::size_t SAVED_SENDS_LIMIT = 32;
inline constexpr std::size_t SAVED_SEND_NAME_LIMIT = 64;
inline constexpr std::size_t SAVED_SEND_TEXT_LIMIT = 4096;

// A saved send as the value of its key: its mode ("hex" or "text"), its checksum word, its
// name and its text, the last two in double quotes with a backslash before a backslash, a
// double quote, a carriage return (r) or a line feed (n) in them:
//   1=hex,modbus,"Read 1 register","01 03 00 00 00 01"
// The text keeps its blanks at either end. parse_saved_send gives nothing for a value that
// is not one.
std::string saved_send_value(const SAVED_SEND& send);
std::optional<SAVED_SEND> parse_saved_send(std::string_view value);

// The rate remembered for `port` (names match without regard to case); 0 when none.
std::int32_t remembered_rate(const SETTINGS& settings, std::string_view port);

// Remembers `rate` for `port`. False when nothing changed: the same rate was kept already,
// the rate is not positive, or the name cannot be a key of the file (empty, blanks at its
// ends, a line break, '=' or a leading '[' or ';').
bool remember_rate(SETTINGS& settings, std::string_view port, std::int32_t rate);

// Reads the values from the content of a settings file.
SETTINGS parse_settings(std::string_view content);

// The whole file that save_settings writes: the section, then the ten keys in order; then
// the console section with its keys when one of them is not its default; then the profiles
// section with its folder when one is set; then the remembered rates, one key per port
// ("COM33=9600"), when there are any; then the saved sends, one key each numbered from 1, when
// there are any.
std::string format_settings(const SETTINGS& settings);

// Reads the settings file at file; a missing, unreadable or oversized file gives defaults.
SETTINGS load_settings(const std::filesystem::path& file);

// Replaces the settings file at file with the ten values (anything else it held is gone).
// The new content is written beside it and renamed over it, so a failed save leaves the
// old file as it was. False when the file could not be written.
bool save_settings(const std::filesystem::path& file, const SETTINGS& settings);
// The same with why it could not be written ("cannot be written: no permission").
bool save_settings(const std::filesystem::path& file, const SETTINGS& settings, BILINGUAL_TEXT& reason);

// The folders the settings file may live in, in order of preference; the platform's part
// (settings_places_linux.cpp: the user's configuration folder; settings_places_windows.cpp:
// C:\velmora, then velmora in the user's application-data folder).
std::vector<std::filesystem::path> settings_places();

// The first of `places` that exists or can be made and takes a new file (it is made on the
// way); the last one when none before it does; empty when there are none.
std::filesystem::path first_usable_folder(const std::vector<std::filesystem::path>& places);

// The folder of the settings file (the first usable of settings_places()), the file itself,
// and the ports folder: symbolic links COMn there name the device of port COMn (Linux). The
// ports folder is "ports" beside the settings file unless the environment variable
// CORVEL_PORTS_DIR names another one.
inline constexpr const char* PORTS_DIR_VARIABLE = "CORVEL_PORTS_DIR";
std::filesystem::path settings_directory();
std::filesystem::path settings_path();
std::filesystem::path ports_directory();

// Creates the settings folder and any missing folder above it; failures are ignored.
void ensure_settings_directory();

}  // namespace corvel
