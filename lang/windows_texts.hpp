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

// The open port went away. %1 the port.
inline constexpr ADDED_TEXT TEXT_DOCTOR_UNPLUGGED_WINDOWS{
    "%1 已断开：转换器被拔出、断电，或连接线松动。请把它插回原来的 USB 口：插到另一个 USB 口时，"
    "没有序列号的转换器（例如 CH340）会得到另一个串口号，设备管理器的“端口 (COM 和 LPT)”下可以看到它现在的串口号。",
    "%1 has gone: the adapter was unplugged, lost power, or its cable is loose. Plug it in again, at the "
    "same USB socket: in another socket an adapter without a serial number (a CH340, for one) gets another "
    "COM number, which the Device Manager shows under Ports (COM & LPT)."};

// A port cannot be bound on Windows. %1 the port or device.
inline constexpr ADDED_TEXT TEXT_BIND_REFUSED_WINDOWS{
    "无法绑定 %1：Windows 自己为每个转换器保留串口号。要更改它，请打开设备管理器，在该端口的属性中选择"
    "“端口设置”、“高级”，然后选择“COM 端口号”。",
    "%1 cannot be bound: Windows keeps each adapter's COM number itself. To change it, open the Device "
    "Manager, and in the port's properties choose Port Settings, Advanced, COM Port Number."};

}  // namespace corvel
