#include "tools/corvel/port_diagnosis.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

#include "protocol/port_names.hpp"
#include "app/user_file.hpp"

namespace corvel::cli {

namespace {

// The folders where serial lock files live, in the order Qt's serial port looks at them.
const char* const LOCK_FOLDERS[] = {"/var/lock",  "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                    "/tmp",       "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// The process a lock file names, when it is alive and not this one: "process 4242, minicom".
std::string lock_holder(const std::string& lock_file)
{
    std::ifstream in(lock_file);
    std::string first;
    if (!(in >> first))
        return {};
    long pid = 0;
    const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), pid);
    if (ec != std::errc() || end != first.data() + first.size() || pid <= 0 || pid == ::getpid())
        return {};
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return {};  // a lock left by a program that has ended
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, name);
    return "process " + std::to_string(pid) + (name.empty() ? "" : ", " + name);
}

}  // namespace

std::string lock_file_of(const std::string& device)
{
    std::string name = device;
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    for (char& c : name)
        if (c == '/')
            c = '_';
    for (const char* folder : LOCK_FOLDERS) {
        const std::string path = std::string(folder) + "/LCK.." + name;
        if (::access(path.c_str(), F_OK) == 0)
            return path;
    }
    return {};
}

std::string open_failure_reason(const std::string& device, const std::string& link_reason)
{
    if (device.empty())
        return link_reason;
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0)
        return device + ": " + (errno == ENOENT ? std::string("no such device") : file_error_text(errno));
    if (!S_ISCHR(st.st_mode))
        return device + ": is " + file_kind(st.st_mode) + ", not a serial device";

    if (const std::string lock = lock_file_of(device); !lock.empty())
        if (const std::string holder = lock_holder(lock); !holder.empty())
            return device + ": in use by another program (" + holder + ", lock file " + lock + ")";

    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            const std::string hint = permission_hint(device);
            return device + ": no permission to open it" + (hint.empty() ? "" : " (" + hint + ")");
        }
        if (error == EBUSY)
            return device + ": in use by another program (it holds the device exclusively)";
        return device + ": " + std::strerror(error);
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    if (!terminal)
        return device + ": is a character device but not a serial device";
    return link_reason;
}

}  // namespace corvel::cli
