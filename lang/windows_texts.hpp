// Texts that only the Windows build shows, in both languages.
#pragma once

#include "lang/added_texts.hpp"

namespace corvel {

// The port doctor: the opening was refused with access denied. %1 the port.
inline constexpr ADDED_TEXT TEXT_DOCTOR_HELD_WINDOWS{
    "%1 正被另一个程序使用：Windows 同一时间只允许一个程序打开一个串口。请关闭那个程序，通常是串口终端"
    "（PuTTY、Tera Term、Arduino 串口监视器）、转换器厂家的配置工具，或本工具的另一个窗口或命令。"
    "下面的命令打开资源监视器：在“CPU”页的“关联的句柄”中搜索 Serial（USB 转换器搜索 VCP 或 USBSER），"
    "即可看到是哪个程序。",
    "%1 is in use by another program: Windows lets one program at a time open a port. Close that program: "
    "usually a serial terminal (PuTTY, Tera Term, the Arduino serial monitor), the adapter vendor's "
    "configuration tool, or another window or command of this tool. This command opens the Resource "
    "Monitor: on its CPU tab, search the associated handles for Serial (VCP or USBSER for a USB adapter) "
    "to see which program it is."};

// A port cannot be bound on Windows. %1 the port or device.
inline constexpr ADDED_TEXT TEXT_BIND_REFUSED_WINDOWS{
    "无法绑定 %1：Windows 自己为每个转换器保留串口号。要更改它，请打开设备管理器，在该端口的属性中选择"
    "“端口设置”、“高级”，然后选择“COM 端口号”。",
    "%1 cannot be bound: Windows keeps each adapter's COM number itself. To change it, open the Device "
    "Manager, and in the port's properties choose Port Settings, Advanced, COM Port Number."};

}  // namespace corvel
