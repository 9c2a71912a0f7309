#include "tools/vmodule/port_link.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace corvel {

namespace {

std::string home_directory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return ".";
}

// Creates every missing folder of `path`.
bool make_folders(const std::string& path, std::string& error)
{
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "mkdir " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::optional<std::string> read_link(const std::string& path)
{
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string vmodule_ports_directory()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string config = (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : home_directory() + "/.config";
    return config + "/velmora/ports";
}

bool valid_port_name(const std::string& name)
{
    if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0 || name[3] == '0')
        return false;
    int n = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        n = n * 10 + (name[i] - '0');
    }
    return n >= 1 && n <= 255;
}

std::optional<port_link> port_link::create(const std::string& name, const std::string& target, std::string& error)
{
    if (!valid_port_name(name)) {
        error = "not a port name (COM1 .. COM255): " + name;
        return std::nullopt;
    }
    const std::string folder = vmodule_ports_directory();
    if (!make_folders(folder, error))
        return std::nullopt;
    const std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        struct stat live {};
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a link";
            return std::nullopt;
        }
        if (stat(path.c_str(), &live) == 0) {
            error = path + " already links to " + read_link(path).value_or("?") + ", a device that exists";
            return std::nullopt;
        }
        unlink(path.c_str());  // left behind by a module that has ended
    }
    if (symlink(target.c_str(), path.c_str()) != 0) {
        error = "symlink " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    return port_link(path, target);
}

port_link::port_link(std::string path, std::string target) : path_(std::move(path)), target_(std::move(target)) {}

port_link::port_link(port_link&& other) noexcept
    : path_(std::exchange(other.path_, std::string())), target_(std::move(other.target_))
{
}

port_link::~port_link()
{
    if (!path_.empty() && read_link(path_) == target_)
        unlink(path_.c_str());
}

}  // namespace corvel
