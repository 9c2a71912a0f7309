#include "tools/vmodule/state_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace corvel {

STATE_LOAD load_state(const std::string& path, DEVICE_PARAMS& params, std::string& error)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return STATE_LOAD::absent;
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return STATE_LOAD::bad;
    }
    DEVICE_PARAMS read = params;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        unsigned chunk = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "chunk%u=%n", &chunk, &used) != 1 || used == 0 || chunk < FIRST_WRITE_CHUNK ||
            chunk > LAST_CHUNK) {
            error = path + ":" + std::to_string(number) + ": not a chunk line";
            return STATE_LOAD::bad;
        }
        std::istringstream hex(line.substr(static_cast<std::size_t>(used)));
        CHUNK bytes{};
        for (auto& b : bytes) {
            unsigned v = 0;
            if (!(hex >> std::hex >> v) || v > 0xFF) {
                error = path + ":" + std::to_string(number) + ": chunk needs 16 hexadecimal bytes";
                return STATE_LOAD::bad;
            }
            b = static_cast<std::uint8_t>(v);
        }
        apply_chunk(read, static_cast<std::uint8_t>(chunk), bytes.data());
    }
    params = read;
    return STATE_LOAD::loaded;
}

bool save_state(const std::string& path, const DEVICE_PARAMS& params, std::string& error)
{
    std::string text = "# corvel-vmodule saved configuration: chunk sub-code = 16 bytes\n";
    for (std::uint8_t sub = FIRST_WRITE_CHUNK; sub <= LAST_CHUNK; ++sub) {
        const CHUNK c = build_chunk(params, sub);
        text += "chunk" + std::to_string(sub) + "=";
        for (std::size_t i = 0; i < c.size(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", unsigned{c[i]});
            text += hex;
        }
        text += "\n";
    }
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace corvel
