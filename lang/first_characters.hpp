// The first characters of a UTF-8 text, for texts kept within a limit of characters (the
// settings file's values, the console's saved sends). A character is a lead byte with up to
// three continuation bytes, so no character is split; any other byte counts as one.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvel {

constexpr std::string_view first_characters(std::string_view s, std::size_t max_chars)
{
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < max_chars && i < s.size(); ++chars) {
        const auto lead = static_cast<unsigned char>(s[i++]);
        if (lead >= 0xC0)
            for (int k = 0; k < 3 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; ++k)
                ++i;
    }
    return s.substr(0, i);
}

}  // namespace corvel
