// Kept apart from tool_port.cpp: the kernel's termios2 clashes with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace corvel::test {

bool set_custom_rate(int fd, unsigned baud)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~static_cast<unsigned>(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ospeed = baud;
    t.c_ispeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace corvel::test
