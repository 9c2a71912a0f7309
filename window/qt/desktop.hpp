// What the program corvel-cfg needs to know of the desktop it starts on, as each platform has
// it. The platform's part: desktop_linux.cpp, desktop_windows.cpp.
#pragma once

#include <string>

namespace corvel {

// Whether a window can be shown: Linux needs an X or Wayland session (or a platform named in
// QT_QPA_PLATFORM); Windows always has its desktop.
bool display_available();

// Where --help and --version go. A Windows program with a window has no console of its own;
// started from one, it writes into that one (unless its output goes to a file or a pipe).
void attach_to_console();

// The sentence of --help that says where the settings and port names come from.
std::string settings_help_text();

}  // namespace corvel
