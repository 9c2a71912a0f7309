// The console on Linux and other POSIX systems: terminals take UTF-8 as they are.
#include "tools/corvel/console.hpp"

#include <unistd.h>

namespace corvel::cli {

void prepare_console() {}

bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace corvel::cli
