// The console on Windows: output in UTF-8 (the tool's texts are UTF-8 bytes), and a terminal
// is a console, which a handle is exactly when the console will tell its mode (the C library's
// isatty also says yes for the NUL device).
#include "tools/corvel/console.hpp"

#include <windows.h>

namespace corvel::cli {

void prepare_console() { ::SetConsoleOutputCP(CP_UTF8); }

bool standard_error_is_terminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace corvel::cli
