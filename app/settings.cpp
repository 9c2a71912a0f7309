#include "app/settings.hpp"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/user_file.hpp"
#include "lang/c_locale_chars.hpp"
#include "lang/first_characters.hpp"

namespace corvel {

namespace {

#ifdef _WIN32
constexpr std::string_view line_end = "\r\n";
#else
constexpr std::string_view line_end = "\n";
#endif

// The keys in file order, each in its section. An integer key has number set, a text key
// text and its limit in characters.
struct KEY {
    std::string_view section;
    std::string_view name;
    int SETTINGS::*number;
    std::string SETTINGS::*text;
    std::size_t limit;
};

constexpr KEY keys[] = {
    {SETTINGS_SECTION, "serial", &SETTINGS::port, nullptr, 0},
    {SETTINGS_SECTION, "bitrate", &SETTINGS::baud, nullptr, 0},
    {SETTINGS_SECTION, "check", &SETTINGS::parity, nullptr, 0},
    {SETTINGS_SECTION, "len", &SETTINGS::data_bits, nullptr, 0},
    {SETTINGS_SECTION, "stop", &SETTINGS::stop, nullptr, 0},
    {SETTINGS_SECTION, "path", nullptr, &SETTINGS::path, SETTINGS_TEXT_LIMIT},
    {SETTINGS_SECTION, "name", nullptr, &SETTINGS::name, SETTINGS_TEXT_LIMIT},
    {SETTINGS_SECTION, "english", nullptr, &SETTINGS::language, 1},
    {SETTINGS_SECTION, "hexrev", &SETTINGS::hex_display, nullptr, 0},
    {SETTINGS_SECTION, "hexsend", &SETTINGS::hex_send, nullptr, 0},
    {CONSOLE_SECTION, "milliseconds", &SETTINGS::milliseconds, nullptr, 0},
    {CONSOLE_SECTION, "history", &SETTINGS::history, nullptr, 0},
    {CONSOLE_SECTION, "logfile", nullptr, &SETTINGS::log_file, SETTINGS_TEXT_LIMIT},
    {CONSOLE_SECTION, "checksum", nullptr, &SETTINGS::checksum, SETTINGS_TEXT_LIMIT},
    {CONSOLE_SECTION, "repeatms", &SETTINGS::repeat_ms, nullptr, 0},
    {CONSOLE_SECTION, "repeatcount", &SETTINGS::repeat_count, nullptr, 0},
    {CONSOLE_SECTION, "recordfolder", nullptr, &SETTINGS::record_folder, SETTINGS_TEXT_LIMIT},
    {PROFILES_SECTION, "folder", nullptr, &SETTINGS::profile_folder, SETTINGS_TEXT_LIMIT},
};
constexpr std::size_t key_count = std::size(keys);

std::string_view trim(std::string_view s)
{
    constexpr std::string_view blanks = " \t\r";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The leading decimal number of a value, with an optional sign ("12abc" is 12); 0 when
// the value does not start with one. Values beyond the range of int are held at its ends.
int leading_integer(std::string_view value)
{
    std::size_t i = 0;
    const bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    long long magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1;
    }
    const long long signed_value = negative ? -magnitude : magnitude;
    if (signed_value > INT_MAX)
        return INT_MAX;
    return static_cast<int>(signed_value);
}

// A text in double quotes with its backslashes, quotes and line breaks escaped.
std::string quoted_text(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// Takes a quoted text from the front of `rest`; nothing when it does not begin with one or
// holds an escape that quoted_text() does not write.
std::optional<std::string> take_quoted(std::string_view& rest)
{
    if (rest.empty() || rest.front() != '"')
        return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '"') {
            rest.remove_prefix(i + 1);
            return text;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == rest.size())
            return std::nullopt;
        switch (rest[i]) {
        case '\\': text += '\\'; break;
        case '"': text += '"'; break;
        case 'r': text += '\r'; break;
        case 'n': text += '\n'; break;
        default: return std::nullopt;
        }
    }
    return std::nullopt;  // no closing quote
}

// Takes the word before the next comma, and the comma.
std::optional<std::string_view> take_word(std::string_view& rest)
{
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::string_view word = trim(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
    return word;
}

}  // namespace

std::string saved_send_value(const SAVED_SEND& send)
{
    return std::string(send.hex ? "hex" : "text") + "," + send.checksum + "," + quoted_text(send.name) + "," +
           quoted_text(send.text);
}

std::optional<SAVED_SEND> parse_saved_send(std::string_view value)
{
    SAVED_SEND send;
    const std::optional<std::string_view> mode = take_word(value);
    const std::optional<std::string_view> checksum = take_word(value);
    if (!mode || !checksum || !(same_ascii_name(*mode, "hex") || same_ascii_name(*mode, "text")))
        return std::nullopt;
    send.hex = same_ascii_name(*mode, "hex");
    send.checksum = std::string(*checksum);
    value = trim(value);
    std::optional<std::string> name = take_quoted(value);
    value = trim(value);
    if (!name || value.empty() || value.front() != ',')
        return std::nullopt;
    value = trim(value.substr(1));
    std::optional<std::string> text = take_quoted(value);
    if (!text || !trim(value).empty() || text->empty())
        return std::nullopt;
    send.name = first_characters(*name, SAVED_SEND_NAME_LIMIT);
    send.text = first_characters(*text, SAVED_SEND_TEXT_LIMIT);
    return send;
}

SETTINGS parse_settings(std::string_view content)
{
    SETTINGS settings;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (content.substr(0, bom.size()) == bom)
        content.remove_prefix(bom.size());

    bool seen[key_count] = {};
    std::string_view section;  // the section the lines belong to, empty before any
    while (!content.empty()) {
        const auto end = content.find('\n');
        const std::string_view line = trim(content.substr(0, end));
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);

        if (!line.empty() && line.front() == '[') {
            section = trim(line.substr(1, line.find(']', 1) - 1));
            continue;
        }
        const auto equals = line.find('=');
        if (section.empty() || equals == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (same_ascii_name(section, NETWORK_PORTS_SECTION)) {
            add_network_port(settings, value);
            continue;
        }
        if (same_ascii_name(section, SAVED_SENDS_SECTION)) {
            // Every line in the order of the file; its key only numbers it.
            if (settings.saved_sends.size() < SAVED_SENDS_LIMIT)
                if (std::optional<SAVED_SEND> send = parse_saved_send(value))
                    settings.saved_sends.push_back(std::move(*send));
            continue;
        }
        if (same_ascii_name(section, REMEMBERED_RATES_SECTION)) {
            // The first line of a port counts, as for every key.
            if (remembered_rate(settings, key) == 0 && leading_integer(value) > 0)
                remember_rate(settings, key, leading_integer(value));
            continue;
        }
        std::size_t k = 0;
        while (k < key_count && !(same_ascii_name(section, keys[k].section) && same_ascii_name(key, keys[k].name)))
            ++k;
        if (k == key_count || seen[k])
            continue;  // not a key of ours, or not its first line
        seen[k] = true;
        if (keys[k].number != nullptr) {
            if (!value.empty())
                settings.*keys[k].number = leading_integer(value);
        } else {
            settings.*keys[k].text = first_characters(value, keys[k].limit);
        }
    }
    return settings;
}

std::string format_settings(const SETTINGS& settings)
{
    const SETTINGS defaults;
    const bool console_options =
        settings.milliseconds != defaults.milliseconds || settings.history != defaults.history ||
        settings.log_file != defaults.log_file || settings.checksum != defaults.checksum ||
        settings.repeat_ms != defaults.repeat_ms || settings.repeat_count != defaults.repeat_count ||
        settings.record_folder != defaults.record_folder;
    // The sections beyond the first are written only when they hold something, so that a
    // file with the defaults stays as it always was.
    auto written = [&](std::string_view section) {
        return section == SETTINGS_SECTION || (section == CONSOLE_SECTION && console_options) ||
               (section == PROFILES_SECTION && !settings.profile_folder.empty());
    };
    std::string out;
    auto add_section = [&out](std::string_view name) {
        out += "[";
        out += name;
        out += "]";
        out += line_end;
    };
    auto add_key = [&out](std::string_view name, const std::string& value) {
        out += name;
        out += '=';
        out += value;
        out += line_end;
    };
    std::string_view section;
    for (const auto& key : keys) {
        if (!written(key.section))
            continue;
        if (key.section != section) {
            section = key.section;
            add_section(section);
        }
        add_key(key.name, key.number != nullptr ? std::to_string(settings.*key.number) : settings.*key.text);
    }
    if (!settings.remembered_rates.empty()) {
        add_section(REMEMBERED_RATES_SECTION);
        for (const REMEMBERED_RATE& r : settings.remembered_rates)
            add_key(r.port, std::to_string(r.rate));
    }
    if (!settings.network_ports.empty()) {
        add_section(NETWORK_PORTS_SECTION);
        for (std::size_t i = 0; i < settings.network_ports.size(); ++i)
            add_key(std::to_string(i + 1), settings.network_ports[i]);
    }
    if (!settings.saved_sends.empty()) {
        add_section(SAVED_SENDS_SECTION);
        for (std::size_t i = 0; i < settings.saved_sends.size(); ++i)
            add_key(std::to_string(i + 1), saved_send_value(settings.saved_sends[i]));
    }
    return out;
}

bool add_network_port(SETTINGS& settings, std::string_view name)
{
    const bool fits = name.find("://") != std::string_view::npos && trim(name) == name &&
                      name.find_first_of("\n\r") == std::string_view::npos && name.size() <= SETTINGS_TEXT_LIMIT;
    if (!fits || settings.network_ports.size() >= NETWORK_PORTS_LIMIT)
        return false;
    for (const std::string& kept : settings.network_ports)
        if (same_ascii_name(kept, name))
            return false;
    settings.network_ports.emplace_back(name);
    return true;
}

std::int32_t remembered_rate(const SETTINGS& settings, std::string_view port)
{
    for (const REMEMBERED_RATE& r : settings.remembered_rates)
        if (same_ascii_name(r.port, port))
            return r.rate;
    return 0;
}

bool remember_rate(SETTINGS& settings, std::string_view port, std::int32_t rate)
{
    const bool fits_as_key = !port.empty() && trim(port) == port && port.find_first_of("=\n\r") == std::string_view::npos &&
                             port.front() != '[' && port.front() != ';';
    if (!fits_as_key || rate <= 0)
        return false;
    auto& rates = settings.remembered_rates;
    for (REMEMBERED_RATE& r : rates)
        if (same_ascii_name(r.port, port)) {
            if (r.rate == rate)
                return false;
            r.rate = rate;
            return true;
        }
    if (rates.size() >= REMEMBERED_RATES_LIMIT)
        rates.erase(rates.begin(), rates.begin() + static_cast<std::ptrdiff_t>(rates.size() - REMEMBERED_RATES_LIMIT + 1));
    rates.push_back({std::string(port), rate});
    return true;
}

SETTINGS load_settings(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::string content(SETTINGS_FILE_LIMIT + 1, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    const auto length = static_cast<std::size_t>(in.gcount());
    if (length > SETTINGS_FILE_LIMIT)
        return {};
    content.resize(length);
    return parse_settings(content);
}

bool save_settings(const std::filesystem::path& file, const SETTINGS& settings, BILINGUAL_TEXT& reason)
{
    // Written beside it and renamed over it: a failed save leaves the old file as it was.
    return write_whole_file(file.string(), format_settings(settings), reason);
}

bool save_settings(const std::filesystem::path& file, const SETTINGS& settings)
{
    BILINGUAL_TEXT ignored;
    return save_settings(file, settings, ignored);
}

std::filesystem::path first_usable_folder(const std::vector<std::filesystem::path>& places)
{
    for (const std::filesystem::path& place : places) {
        if (&place == &places.back())
            return place;
        std::error_code ec;
        std::filesystem::create_directories(place, ec);
        if (ec || !std::filesystem::is_directory(place, ec))
            continue;
        // A folder that exists may still refuse new files (another user made it): try one.
        const std::filesystem::path probe = place / ".Quenby.ini.probe";
        const bool takes_files = std::ofstream(probe, std::ios::binary | std::ios::trunc).good();
        std::filesystem::remove(probe, ec);
        if (takes_files)
            return place;
    }
    return {};
}

std::filesystem::path settings_directory() { return first_usable_folder(settings_places()); }

std::filesystem::path settings_path() { return settings_directory() / SETTINGS_FILE_NAME; }

std::filesystem::path ports_directory()
{
    // CORVEL_PORTS_DIR points the port links elsewhere (a throwaway folder for a virtual
    // module, say) while the settings stay the user's own. An empty value is ignored.
    const char* ports = std::getenv(PORTS_DIR_VARIABLE);
    if (ports != nullptr && ports[0] != '\0')
        return std::filesystem::path(ports);
    return settings_directory() / "ports";
}

void ensure_settings_directory()
{
    std::error_code ignored;
    std::filesystem::create_directories(settings_directory(), ignored);
}

}  // namespace corvel
