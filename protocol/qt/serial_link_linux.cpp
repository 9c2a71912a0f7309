// The serial link's Linux part: another program's hold on a port (lock files, open
// descriptors, flock) and the driver's low-latency mode.
#include "protocol/qt/serial_link.hpp"

#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "ports/port_survey.hpp"

namespace corvel {

bool CSerialLink::refuse_foreign_hold(const std::string& device)
{
    // QSerialPort would take a lock file without a program name (minicom's, lockdev's) or one
    // it cannot read (the binary form) for stale and remove it, and as root it opens a device
    // that another program holds exclusively: so every hold is looked at here first.
    if (is_terminal_device(device) == false)
        return false;  // no serial port: the opening fails on its own and the doctor says why
    const std::vector<LOCK_FILE> locks = lock_files_of(device);
    const long own_pid = ::getpid();
    if (const auto hold = port_hold(locks, openers_of(device), own_pid)) {
        error_text_ = device_ + QStringLiteral(": in use by another program (process %1, %2%3)")
                                    .arg(hold->holder.pid)
                                    .arg(QString::fromStdString(hold->holder.name))
                                    .arg(hold->lock_file.empty()
                                             ? QString()
                                             : QStringLiteral(", lock file ") + QString::fromStdString(hold->lock_file));
        return true;
    }
    for (const LOCK_FILE& lock : locks)
        if (lock_is_stale(lock, own_pid) && !lock_is_own_leftover(lock)) {
            error_text_ = device_ + QStringLiteral(": locked by %1, which another program left behind")
                                        .arg(QString::fromStdString(lock.path));
            return true;
        }
    return false;
}

bool CSerialLink::hold_exclusively()
{
    // The advisory lock that picocom and others take; ours lets them see the port is taken.
    if (::flock(static_cast<int>(port_.handle()), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    return true;
}

std::size_t CSerialLink::driver_output_waiting() const
{
    int in_driver = 0;
    if (::ioctl(static_cast<int>(port_.handle()), TIOCOUTQ, &in_driver) == 0 && in_driver > 0)
        return static_cast<std::size_t>(in_driver);
    return 0;
}

void CSerialLink::ask_low_latency()
{
    low_latency_ = low_latency::not_offered;
    const int fd = static_cast<int>(port_.handle());
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0)
        return;  // a pseudo-terminal, or a driver without it: nothing changes
    if ((info.flags & ASYNC_LOW_LATENCY) != 0) {
        low_latency_ = low_latency::already_set;
        return;
    }
    info.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &info) == 0)
        low_latency_ = low_latency::set;
}

void CSerialLink::give_back_low_latency()
{
    if (low_latency_ == low_latency::set && !lost_) {
        const int fd = static_cast<int>(port_.handle());
        serial_struct info{};
        if (::ioctl(fd, TIOCGSERIAL, &info) == 0) {
            info.flags &= ~ASYNC_LOW_LATENCY;
            ::ioctl(fd, TIOCSSERIAL, &info);
        }
    }
    low_latency_ = low_latency::not_offered;
}

}  // namespace corvel
