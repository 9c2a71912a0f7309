// Reads the line format with TCGETS2 so that custom rates (set with BOTHER) are seen exactly.
// This file must not include <termios.h>: its struct termios clashes with the kernel's.
#include "tools/vmodule/line_model.hpp"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "protocol/code_tables.hpp"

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
    const CODE_ROW* rate = row_of(UART_RATE_CODES, p.uart_rate_code);
    line.baud = rate != nullptr ? rate->line : 0;
    const CODE_ROW* parity = row_of(UART_PARITY_CODES, p.uart_parity_code);
    line.parity = parity != nullptr ? static_cast<std::uint8_t>(parity->line) : NO_PARITY_MATCH;
    const int parity_bits = (line.parity == 1 || line.parity == 2) ? 1 : 0;
    line.data_bits = static_cast<std::uint8_t>(p.uart_data_bits - parity_bits);
    const CODE_ROW* stop = row_of(UART_STOP_CODES, p.uart_stop_code);
    line.stop_bits = stop != nullptr ? static_cast<std::uint8_t>(stop->line) : NO_STOP_MATCH;
    return line;
}

bool set_params_line(DEVICE_PARAMS& p, const LINE_SETTINGS& line)
{
    const CODE_ROW* rate = row_of_line(UART_RATE_CODES, line.baud);
    const CODE_ROW* parity = row_of_line(UART_PARITY_CODES, line.parity);
    if (rate == nullptr || parity == nullptr || (line.stop_bits != 0 && line.stop_bits != 2) ||
        (line.data_bits != 7 && line.data_bits != 8))
        return false;
    p.uart_rate_code = rate->code;
    p.uart_parity_code = parity->code;
    p.uart_data_bits = static_cast<std::uint8_t>(line.data_bits + (line.parity == 0 ? 0 : 1));
    p.uart_stop_code = row_of_line(UART_STOP_CODES, line.stop_bits)->code;
    return true;
}

}  // namespace corvel
