#include "app/user_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <iostream>
#endif

namespace corvel {

namespace {

std::string too_big_text(std::size_t limit)
{
    const std::string size = limit % (1024 * 1024) == 0 ? std::to_string(limit / (1024 * 1024)) + " MiB"
                                                        : std::to_string(limit / 1024) + " KiB";
    return "more than the " + size + " (" + std::to_string(limit) + " bytes) a configuration file may hold";
}

#ifndef _WIN32

// Regular files and pipes can be read to their end; anything else (a device that never ends,
// a directory, a terminal) is refused.
std::string unreadable_kind(const struct stat& st, int fd)
{
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))
        return {};
    const std::string kind = (fd >= 0 && S_ISCHR(st.st_mode) && ::isatty(fd) == 1) ? "a terminal" : file_kind(st.st_mode);
    return "is " + kind + ", not a regular file or a pipe";
}

class fd_closer {
public:
    explicit fd_closer(int fd) : fd_(fd) {}
    ~fd_closer()
    {
        if (fd_ > 2)
            ::close(fd_);
    }
    fd_closer(const fd_closer&) = delete;
    fd_closer& operator=(const fd_closer&) = delete;

private:
    int fd_;
};

#endif

}  // namespace

#ifndef _WIN32

std::string file_kind(unsigned mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISREG(mode))
        return "a regular file";
    return "a special file";
}

#else

std::string file_kind(unsigned)
{
    return "a special file";
}

#endif

std::string file_error_text(int error_number)
{
    switch (error_number) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "no permission to read it";
    case ENOTDIR: return "a part of the path is not a directory";
    case EISDIR: return "is a directory";
    case ELOOP: return "too many symbolic links";
    case ENAMETOOLONG: return "the name is too long";
    default: return std::strerror(error_number);
    }
}

#ifndef _WIN32

std::optional<std::string> read_limited_file(const std::string& path, std::size_t limit, std::string& reason)
{
    const bool standard_input = path == "-";
    if (!standard_input) {
        // Looked at before opening: opening a FIFO would wait for a writer, a directory
        // opens but cannot be read.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            reason = file_error_text(errno);
            return std::nullopt;
        }
        if (reason = unreadable_kind(st, -1); !reason.empty())
            return std::nullopt;
    }
    const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = file_error_text(errno);
        return std::nullopt;
    }
    fd_closer closer(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = file_error_text(errno);
        return std::nullopt;
    }
    if (reason = unreadable_kind(st, fd); !reason.empty())
        return std::nullopt;
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > limit) {
        reason = "is " + std::to_string(st.st_size) + " bytes, " + too_big_text(limit);
        return std::nullopt;
    }

    std::string text;
    char piece[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = "cannot be read: " + std::string(std::strerror(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            reason = "holds " + too_big_text(limit);
            return std::nullopt;
        }
        text.append(piece, static_cast<std::size_t>(n));
    }
    return text;
}

std::string regular_file_problem(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return file_error_text(errno);
    if (!S_ISREG(st.st_mode))
        return "is " + file_kind(st.st_mode) + ", not a regular file";
    if (::access(path.c_str(), R_OK) != 0)
        return file_error_text(errno);
    return {};
}

#else

// Windows has no FIFOs or device files a user would name: a regular file, or nothing.
std::optional<std::string> read_limited_file(const std::string& path, std::size_t limit, std::string& reason)
{
    std::istream* in = &std::cin;
    std::ifstream file;
    if (path != "-") {
        if (reason = regular_file_problem(path); !reason.empty())
            return std::nullopt;
        file.open(std::filesystem::path(path), std::ios::binary);
        if (!file) {
            reason = "cannot be read";
            return std::nullopt;
        }
        in = &file;
    }
    std::string text(limit + 1, '\0');
    in->read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in->gcount()));
    if (text.size() > limit) {
        reason = "holds " + too_big_text(limit);
        return std::nullopt;
    }
    return text;
}

std::string regular_file_problem(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return "no such file";
    if (std::filesystem::is_directory(status))
        return "is a directory, not a regular file";
    if (!std::filesystem::is_regular_file(status))
        return "is a special file, not a regular file";
    return {};
}

#endif

bool write_whole_file(const std::string& path, const std::string& text, std::string& reason)
{
    const std::filesystem::path file(path);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        reason = "is a directory";
        return false;
    }
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            reason = "cannot be written: " + std::string(std::strerror(errno));
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (out.fail()) {
            reason = "cannot be written (is the disk full?)";
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        reason = "cannot be replaced: " + ec.message();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace corvel
