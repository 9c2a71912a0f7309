#include "kit/qt/system_menu.hpp"

#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvel {

#ifdef Q_OS_WIN

void add_system_menu_about(QWidget* window)
{
    const auto handle = reinterpret_cast<HWND>(window->winId());
    HMENU menu = ::GetSystemMenu(handle, FALSE);
    if (menu == nullptr)
        return;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, SYSTEM_MENU_ABOUT, L"\u5173\u4e8e Corvel_cfg(&A)...");
}

bool system_menu_about_event(void* message, const std::function<void()>& open_about)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_SYSCOMMAND || (msg->wParam & 0xFFF0) != SYSTEM_MENU_ABOUT)
        return false;
    open_about();
    return true;
}

#else

void add_system_menu_about(QWidget*) {}

bool system_menu_about_event(void*, const std::function<void()>&) { return false; }

#endif

}  // namespace corvel
