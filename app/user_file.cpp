#include "app/user_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "lang/profile_texts.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <iostream>
#endif

namespace corvel {

namespace {

BILINGUAL_TEXT text_of(const ADDED_TEXT& text) { return with_arguments(text, {}); }

BILINGUAL_TEXT too_big_text(std::size_t limit)
{
    const std::string size = limit % (1024 * 1024) == 0 ? std::to_string(limit / (1024 * 1024)) + " MiB"
                                                        : std::to_string(limit / 1024) + " KiB";
    return with_arguments(TEXT_FILE_LIMIT, {size, std::to_string(limit)});
}

#ifndef _WIN32

// Regular files and pipes can be read to their end; anything else (a device that never ends,
// a directory, a terminal) is refused.
BILINGUAL_TEXT unreadable_kind(const struct stat& st, int fd)
{
    if (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))
        return {};
    const bool terminal = fd >= 0 && S_ISCHR(st.st_mode) && ::isatty(fd) == 1;
    return with_arguments(TEXT_FILE_NOT_READABLE_KIND, {terminal ? text_of(TEXT_FILE_TERMINAL) : file_kind(st.st_mode)});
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

BILINGUAL_TEXT regular_file_problem_in_both(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return file_error_text(errno);
    if (!S_ISREG(st.st_mode))
        return with_arguments(TEXT_FILE_NOT_REGULAR, {file_kind(st.st_mode)});
    if (::access(path.c_str(), R_OK) != 0)
        return file_error_text(errno);
    return {};
}

#else

// Windows has no FIFOs or device files a user would name: a regular file, or nothing.
BILINGUAL_TEXT regular_file_problem_in_both(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status))
        return with_arguments(TEXT_FILE_NO_SUCH_FILE, {});
    if (std::filesystem::is_directory(status))
        return with_arguments(TEXT_FILE_NOT_REGULAR, {TEXT_FILE_DIRECTORY});
    if (!std::filesystem::is_regular_file(status))
        return with_arguments(TEXT_FILE_NOT_REGULAR, {TEXT_FILE_SPECIAL});
    return {};
}

#endif

}  // namespace

BILINGUAL_TEXT file_kind([[maybe_unused]] unsigned mode)
{
#ifndef _WIN32
    if (S_ISDIR(mode))
        return text_of(TEXT_FILE_DIRECTORY);
    if (S_ISFIFO(mode))
        return text_of(TEXT_FILE_FIFO);
    if (S_ISCHR(mode))
        return text_of(TEXT_FILE_CHARACTER_DEVICE);
    if (S_ISBLK(mode))
        return text_of(TEXT_FILE_BLOCK_DEVICE);
    if (S_ISSOCK(mode))
        return text_of(TEXT_FILE_SOCKET);
    if (S_ISREG(mode))
        return text_of(TEXT_FILE_REGULAR);
#endif
    return text_of(TEXT_FILE_SPECIAL);
}

BILINGUAL_TEXT file_error_text(int error_number)
{
    switch (error_number) {
    case ENOENT: return text_of(TEXT_FILE_NO_SUCH_FILE);
    case EACCES:
    case EPERM: return text_of(TEXT_FILE_NO_READ_PERMISSION);
    case ENOTDIR: return text_of(TEXT_FILE_PATH_NOT_DIRECTORY);
    case EISDIR: return text_of(TEXT_FILE_IS_DIRECTORY);
    case ELOOP: return text_of(TEXT_FILE_TOO_MANY_LINKS);
    case ENAMETOOLONG: return text_of(TEXT_FILE_NAME_TOO_LONG);
    default: return system_error_text(error_number);
    }
}

BILINGUAL_TEXT system_error_text(int error_number)
{
    switch (error_number) {
    case EACCES:
    case EPERM: return text_of(TEXT_SYSTEM_NO_PERMISSION);
    case ENOENT: return text_of(TEXT_SYSTEM_NO_ENTRY);
    case ENOTDIR: return text_of(TEXT_FILE_PATH_NOT_DIRECTORY);
    case ENAMETOOLONG: return text_of(TEXT_FILE_NAME_TOO_LONG);
    case ENOSPC: return text_of(TEXT_SYSTEM_NO_SPACE);
    case EROFS: return text_of(TEXT_SYSTEM_READ_ONLY);
#ifdef EDQUOT
    case EDQUOT: return text_of(TEXT_SYSTEM_QUOTA);
#endif
    case EIO: return text_of(TEXT_SYSTEM_IO);
    default: return with_arguments(TEXT_SYSTEM_OTHER, {std::to_string(error_number), std::strerror(error_number)});
    }
}

#ifndef _WIN32

std::optional<std::string> read_limited_file(const std::string& path, std::size_t limit, BILINGUAL_TEXT& reason)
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
        reason = with_arguments(TEXT_FILE_TOO_BIG, {std::to_string(st.st_size), too_big_text(limit)});
        return std::nullopt;
    }

    std::string text;
    char piece[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = with_arguments(TEXT_FILE_CANNOT_READ, {system_error_text(errno)});
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            reason = with_arguments(TEXT_FILE_HOLDS_TOO_MUCH, {too_big_text(limit)});
            return std::nullopt;
        }
        text.append(piece, static_cast<std::size_t>(n));
    }
    return text;
}

#else

std::optional<std::string> read_limited_file(const std::string& path, std::size_t limit, BILINGUAL_TEXT& reason)
{
    std::istream* in = &std::cin;
    std::ifstream file;
    if (path != "-") {
        if (reason = regular_file_problem_in_both(path); !reason.empty())
            return std::nullopt;
        file.open(std::filesystem::path(path), std::ios::binary);
        if (!file) {
            reason = text_of(TEXT_FILE_CANNOT_READ_PLAIN);
            return std::nullopt;
        }
        in = &file;
    }
    std::string text(limit + 1, '\0');
    in->read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in->gcount()));
    if (text.size() > limit) {
        reason = with_arguments(TEXT_FILE_HOLDS_TOO_MUCH, {too_big_text(limit)});
        return std::nullopt;
    }
    return text;
}

#endif

std::string regular_file_problem(const std::string& path) { return regular_file_problem_in_both(path).english; }

bool write_whole_file(const std::string& path, const std::string& text, BILINGUAL_TEXT& reason)
{
    const std::filesystem::path file(path);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        reason = text_of(TEXT_FILE_IS_DIRECTORY);
        return false;
    }
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            reason = with_arguments(TEXT_FILE_CANNOT_WRITE, {system_error_text(errno)});
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (out.fail()) {
            reason = text_of(TEXT_FILE_DISK_FULL);
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        reason = with_arguments(TEXT_FILE_CANNOT_REPLACE, {system_error_text(ec.value())});
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace corvel
