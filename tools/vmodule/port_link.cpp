#include "tools/vmodule/port_link.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

#include "app/settings.hpp"
#include "ports/port_names.hpp"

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

// The note beside link COMn that says which virtual module made it: ".COMn.vmodule" holding
// the module's process id and the link's target.
std::string owner_note_of(const std::string& link)
{
    const std::filesystem::path p(link);
    std::string name = ".";  // appended piece by piece: GCC 12 at -O3 misreads "." + a temporary
    name += p.filename().string();
    name += ".vmodule";
    return (p.parent_path() / name).string();
}

// True when the note says that a virtual module made the link to `target` and that module
// has ended (its process is gone, or the number now belongs to another program).
bool made_by_an_ended_module(const std::string& link, const std::string& target)
{
    std::ifstream note(owner_note_of(link));
    long pid = 0;
    std::string noted_target;
    if (!(note >> pid >> std::ws) || !std::getline(note, noted_target) || pid <= 0 || noted_target != target)
        return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return true;
    std::string name;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, name);
    return !comm || name != "corvel-vmodule";
}

// Removes the links COMn in `folder` that modules which have ended left behind (killed, so
// that they could not remove them). Such a link points at a pseudo-terminal number the system
// hands out again: left alone, it would lead to whichever module or program gets the number
// next, so that two port names reach one module.
void remove_links_of_ended_modules(const std::filesystem::path& folder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string path = entry.path().string();
        if (com_number(entry.path().filename().string()) <= 0 || !entry.is_symlink(ec))
            continue;
        const std::optional<std::string> target = read_link(path);
        if (target && made_by_an_ended_module(path, *target)) {
            unlink(path.c_str());
            unlink(owner_note_of(path).c_str());
        }
    }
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
    remove_links_of_ended_modules(folder);
    const std::string path = (folder / com_name(number)).string();
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a link; remove it (rm '" + path + "') or choose another COMn";
            return std::nullopt;
        }
        // A link left by a module that has ended points at a device that is gone, at the
        // very pseudo-terminal this module has just been given (the system hands out the
        // lowest free number again), or at a number another program has taken since, which
        // the owner note tells: each is replaced. A link to any other device that exists
        // belongs to a module still running, to another program or to a real adapter.
        const std::optional<std::string> old = read_link(path);
        struct stat live {};
        if (old != target && stat(path.c_str(), &live) == 0 && !(old && made_by_an_ended_module(path, *old))) {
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
    std::ofstream(owner_note_of(path)) << getpid() << ' ' << target << '\n';
    return port_link(path, target);
}

port_link::port_link(std::string path, std::string target) : path_(std::move(path)), target_(std::move(target)) {}

port_link::port_link(port_link&& other) noexcept
    : path_(std::exchange(other.path_, std::string())), target_(std::move(other.target_))
{
}

port_link::~port_link()
{
    if (path_.empty() || read_link(path_) != target_)
        return;  // moved from, or the link is no longer this module's
    unlink(path_.c_str());
    unlink(owner_note_of(path_).c_str());
}

}  // namespace corvel
