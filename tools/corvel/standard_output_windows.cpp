// Standard output on Windows: in binary mode, so that the JSON's line ends and bytes reach a
// file or a pipe as written (text mode would turn each LF into CR LF), written through the
// descriptor and flushed to the disk when it is a file.
#include "tools/corvel/standard_output.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvel::cli {

bool write_standard_output(const std::string& text, std::string& reason)
{
    const int out = ::_fileno(stdout);
    ::_setmode(out, _O_BINARY);
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const unsigned piece = left > 65536 ? 65536u : static_cast<unsigned>(left);
        const int n = ::_write(out, data, piece);
        if (n <= 0) {
            reason = n < 0 ? std::strerror(errno) : "nothing could be written";
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // A file's data may still fail to reach the disk; a console or a pipe has nothing to flush.
    const HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (::GetFileType(handle) == FILE_TYPE_DISK && ::FlushFileBuffers(handle) == 0) {
        reason = "the disk did not take it (Windows error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    return true;
}

}  // namespace corvel::cli
