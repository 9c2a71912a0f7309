// Where the settings file lives on Linux: velmora in the user's configuration folder.
#include "app/settings.hpp"

#include <cstdlib>

namespace corvel {

std::vector<std::filesystem::path> settings_places()
{
    // A relative XDG_CONFIG_HOME is not valid and is ignored, as the XDG rules ask.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home != nullptr && config_home[0] == '/')
        return {std::filesystem::path(config_home) / "velmora"};
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return {std::filesystem::path(home) / ".config" / "velmora"};
    return {std::filesystem::path(".config") / "velmora"};
}

}  // namespace corvel
