// The desktop on Windows: always there; the settings in C:\velmora (or the user's
// application-data folder), the ports the system's own COM ports.
#include "window/qt/desktop.hpp"

#include <windows.h>

#include <cstdio>

namespace corvel {

bool display_available() { return true; }

void attach_to_console()
{
    // Output already going somewhere (a file, a pipe) stays there.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN)
        return;
    if (::AttachConsole(ATTACH_PARENT_PROCESS) == 0)
        return;
    ::SetConsoleOutputCP(CP_UTF8);
    [[maybe_unused]] FILE* stdout_again = std::freopen("CONOUT$", "w", stdout);
    [[maybe_unused]] FILE* stderr_again = std::freopen("CONOUT$", "w", stderr);
}

std::string settings_help_text()
{
    return "The window remembers its port settings, language and console options in "
           "C:\\velmora\\Quenby.ini (in velmora in the user's application-data folder where that "
           "folder cannot be made or written). Port names COMn are the system's COM ports.";
}

}  // namespace corvel
