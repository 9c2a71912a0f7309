#include "tools/vmodule/port_link.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/settings.hpp"
#include "protocol/port_names.hpp"

namespace corvel {

namespace {

std::optional<std::string> read_link(const std::string& path)
{
    char buf[4096];
    const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::optional<port_link> port_link::create(const std::string& name, const std::string& target, std::string& error)
{
    const int number = com_number(name);
    if (number <= 0) {
        error = "not a port name (COM1 .. COM255): " + name;
        return std::nullopt;
    }
    const std::filesystem::path folder = ports_directory();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    const std::string path = (folder / com_name(number)).string();
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a link; remove it (rm '" + path + "') or choose another COMn";
            return std::nullopt;
        }
        // A link left by a module that has ended points at a device that is gone, or at the
        // very pseudo-terminal this module has just been given (the system hands out the
        // lowest free number again): both are replaced. A link to any other device that
        // exists belongs to a program still running, or to a real adapter.
        const std::optional<std::string> old = read_link(path);
        struct stat live {};
        if (old != target && stat(path.c_str(), &live) == 0) {
            error = path + " already links to " + old.value_or("?") +
                    ", a device that exists (another virtual module still running, or a real port). Remove the "
                    "link (rm '" + path + "'), choose another COMn, or give this module a ports folder of its own "
                    "(" + PORTS_DIR_VARIABLE + "=DIR)";
            return std::nullopt;
        }
        unlink(path.c_str());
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
