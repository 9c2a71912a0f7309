// Reads the line format with TCGETS2 so that custom rates (set with BOTHER) are seen exactly.
// This file must not include <termios.h>: its struct termios clashes with the kernel's.
#include "tools/vmodule/line_model.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdio>

namespace corvel {

LINE_SETTINGS read_line_settings(int fd)
{
    struct termios2 t {};
    LINE_SETTINGS line;
    line.baud = 0;
    if (ioctl(fd, TCGETS2, &t) != 0)
        return line;
    line.baud = static_cast<std::int32_t>(t.c_ospeed);
    switch (t.c_cflag & CSIZE) {
    case CS5: line.data_bits = 5; break;
    case CS6: line.data_bits = 6; break;
    case CS7: line.data_bits = 7; break;
    default: line.data_bits = 8; break;
    }
    if ((t.c_cflag & PARENB) == 0)
        line.parity = 0;
    else if ((t.c_cflag & CMSPAR) != 0)
        line.parity = NO_PARITY_MATCH;
    else
        line.parity = (t.c_cflag & PARODD) != 0 ? 1 : 2;
    line.stop_bits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
    return line;
}

bool lines_match(const LINE_SETTINGS& tool, const LINE_SETTINGS& module)
{
    const bool module_line_exists = module.baud > 0 && module.parity <= 2 && (module.stop_bits == 0 || module.stop_bits == 2) &&
                                    (module.data_bits == 7 || module.data_bits == 8);
    return module_line_exists && tool.baud == module.baud && tool.stop_bits == module.stop_bits;
}

LINE_SETTINGS line_of_params(const DEVICE_PARAMS& p)
{
    LINE_SETTINGS line;
    line.baud = static_cast<std::int32_t>(uart_rate_of_code(p.uart_rate_code));
    switch (p.uart_parity_code) {
    case 1: line.parity = 0; break;
    case 2: line.parity = 2; break;
    case 3: line.parity = 1; break;
    default: line.parity = NO_PARITY_MATCH; break;
    }
    const int parity_bits = (line.parity == 1 || line.parity == 2) ? 1 : 0;
    line.data_bits = static_cast<std::uint8_t>(p.uart_data_bits - parity_bits);
    switch (p.uart_stop_code) {
    case 1: line.stop_bits = 0; break;
    case 2: line.stop_bits = 1; break;
    case 3: line.stop_bits = 2; break;
    default: line.stop_bits = NO_STOP_MATCH; break;
    }
    return line;
}

bool set_params_line(DEVICE_PARAMS& p, const LINE_SETTINGS& line)
{
    std::uint8_t rate_code = 0;
    for (std::uint8_t code = 2; code <= 17; ++code)
        if (static_cast<std::int32_t>(uart_rate_of_code(code)) == line.baud)
            rate_code = code;
    if (rate_code == 0 || line.parity > 2 || (line.stop_bits != 0 && line.stop_bits != 2) ||
        (line.data_bits != 7 && line.data_bits != 8))
        return false;
    p.uart_rate_code = rate_code;
    p.uart_parity_code = line.parity == 0 ? 1 : line.parity == 1 ? 3 : 2;
    p.uart_data_bits = static_cast<std::uint8_t>(line.data_bits + (line.parity == 0 ? 0 : 1));
    p.uart_stop_code = line.stop_bits == 0 ? 1 : 3;
    return true;
}

std::string line_text(const LINE_SETTINGS& line)
{
    const char parity = line.parity == 0 ? 'N' : line.parity == 1 ? 'O' : line.parity == 2 ? 'E' : '?';
    const char* stop = line.stop_bits == 0 ? "1" : line.stop_bits == 1 ? "1.5" : line.stop_bits == 2 ? "2" : "?";
    char text[48];
    std::snprintf(text, sizeof text, "%d %u%c%s", static_cast<int>(line.baud), unsigned{line.data_bits}, parity, stop);
    return text;
}

}  // namespace corvel
