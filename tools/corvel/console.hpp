// The console corvel writes to, as each platform has it: whether standard error is a terminal
// (the upgrade's progress line rewrites itself only there), and the console made ready for the
// tool's texts (Windows: UTF-8 output, so that Chinese and English read right in cmd.exe and
// PowerShell). The platform's part: console_posix.cpp, console_windows.cpp.
#pragma once

namespace corvel::cli {

// Called once at the start of the program.
void prepare_console();

bool standard_error_is_terminal();

}  // namespace corvel::cli
