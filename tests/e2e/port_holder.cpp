// port_holder: holds a serial device the way terminal programs do, for the tests of how
// corvel honours another program's hold. It opens the device (unless --no-open), takes its
// flock (--flock, as picocom does), sets its exclusive mode (--exclusive, TIOCEXCL, as Qt's
// serial port does: another opening then fails with EBUSY unless it is root's), writes a lock
// file of the given form (minicom's ten ASCII columns and a line feed, or the 4-byte binary
// process id), prints "holding" and waits for SIGTERM or SIGINT; then it removes its lock file
// and ends.
//
//   port_holder DEVICE [--lock ascii|binary|none] [--lock-dir DIR] [--no-open] [--flock] [--exclusive]
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t stop = 0;
extern "C" void on_stop(int) { stop = 1; }

int fail(const std::string& what)
{
    std::fprintf(stderr, "port_holder: %s: %s\n", what.c_str(), std::strerror(errno));
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string device = argv[1];
    std::string form = "none", dir = "/var/lock";
    bool open_it = true, flock_it = false, exclusive = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--lock" && i + 1 < argc)
            form = argv[++i];
        else if (a == "--lock-dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--no-open")
            open_it = false;
        else if (a == "--flock")
            flock_it = true;
        else if (a == "--exclusive")
            exclusive = true;
        else
            return 2;
    }
    struct sigaction action {};
    action.sa_handler = on_stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    int fd = -1;
    if (open_it) {
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return fail(device);
        if (flock_it && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return fail("flock " + device);
        if (exclusive && ::ioctl(fd, TIOCEXCL) != 0)
            return fail("TIOCEXCL " + device);
    }
    std::string lock;
    if (form != "none") {
        std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
        for (char& c : name)
            if (c == '/')
                c = '_';
        lock = dir + "/LCK.." + name;
        const int out = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0)
            return fail(lock);
        std::string content;
        if (form == "binary") {
            const std::int32_t pid = ::getpid();
            content.assign(reinterpret_cast<const char*>(&pid), sizeof pid);
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
            content = text;
        }
        const bool written = ::write(out, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(out);
        if (!written)
            return fail(lock);
    }
    std::printf("holding\n");
    std::fflush(stdout);
    while (!stop)
        ::pause();
    if (!lock.empty())
        ::unlink(lock.c_str());
    if (fd >= 0)
        ::close(fd);
    return 0;
}
