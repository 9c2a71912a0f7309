// The about item of the window's system menu: on Windows, the main window appends a separator
// and "关于 Corvel_cfg(&A)..." (command 16) to its system menu, and the command opens the about
// box. Other platforms have no such menu: nothing happens there.
#pragma once

#include <functional>

class QWidget;

namespace corvel {

inline constexpr unsigned SYSTEM_MENU_ABOUT = 0x0010;

// Appends the item to the system menu of `window` (a top-level widget).
void add_system_menu_about(QWidget* window);

// For the window's nativeEvent: true (the event handled) when `message` is the about item's
// command, whose low four bits do not count; `open_about` then runs.
bool system_menu_about_event(void* message, const std::function<void()>& open_about);

}  // namespace corvel
