// Any file content read as the settings file: the reader must never fail, must keep its
// limits, and what it read must read back unchanged after being written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings.hpp"

namespace {

bool same(const corvel::SETTINGS& a, const corvel::SETTINGS& b)
{
    return a.port == b.port && a.baud == b.baud && a.parity == b.parity && a.data_bits == b.data_bits &&
           a.stop == b.stop && a.path == b.path && a.name == b.name && a.language == b.language &&
           a.hex_display == b.hex_display && a.hex_send == b.hex_send;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const corvel::SETTINGS read = corvel::parse_settings(content);

    // A character is at most four bytes.
    constexpr std::size_t most = 4 * corvel::SETTINGS_TEXT_LIMIT;
    if (read.path.size() > most || read.name.size() > most || read.language.size() > 4)
        std::abort();

    const corvel::SETTINGS again = corvel::parse_settings(corvel::format_settings(read));
    if (!same(read, again))
        std::abort();
    return 0;
}
