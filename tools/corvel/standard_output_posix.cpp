// Standard output on Linux and other POSIX systems: written through the descriptor, and
// synced to the disk when it is a file.
#include "tools/corvel/standard_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvel::cli {

bool write_standard_output(const std::string& text, std::string& reason)
{
    // Straight to the descriptor: nothing stays in a buffer that a failure could hide in.
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing could be written";
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // A regular file's data may still fail to reach the disk (a full disk on some file
    // systems reports only here); pipes and terminals have nothing to sync.
    if (::fsync(STDOUT_FILENO) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace corvel::cli
