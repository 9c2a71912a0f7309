// The desktop on Linux: an X or Wayland session, and the settings in the user's configuration.
#include "window/qt/desktop.hpp"

#include <cstdlib>

namespace corvel {

bool display_available()
{
    // Unless a platform is named (QT_QPA_PLATFORM), an X or Wayland session must be there.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
            return true;
    return false;
}

void attach_to_console() {}

std::string settings_help_text()
{
    return "The window remembers its port settings, language and console options in "
           "$XDG_CONFIG_HOME/velmora/Quenby.ini. Port names COMn follow links in the ports folder "
           "($CORVEL_PORTS_DIR, default beside the settings file).";
}

}  // namespace corvel
