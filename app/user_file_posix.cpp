// The files a user names, on Linux and other POSIX systems: what kind of file a path is, read
// without ever opening a FIFO that has no writer, a device or a folder.
#include "app/user_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/user_file_platform.hpp"
#include "lang/profile_texts.hpp"

namespace corvel {

namespace {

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

}  // namespace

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

BILINGUAL_TEXT unwritable_kind(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))
        return {};
    return with_arguments(TEXT_FILE_NOT_READABLE_KIND, {file_kind(st.st_mode)});
}

BILINGUAL_TEXT file_kind(unsigned mode)
{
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
    return text_of(TEXT_FILE_SPECIAL);
}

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

}  // namespace corvel
