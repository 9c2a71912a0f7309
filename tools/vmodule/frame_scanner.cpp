#include "tools/vmodule/frame_scanner.hpp"

#include "protocol/frame.hpp"

namespace corvel {

void frame_scanner::feed(const std::uint8_t* data, std::size_t n, clock::time_point now)
{
    bytes_.insert(bytes_.end(), data, data + n);
    times_.insert(times_.end(), n, now);
    last_feed_ = now;
}

void frame_scanner::clear()
{
    bytes_.clear();
    times_.clear();
}

std::optional<frame_scanner::FRAME> frame_scanner::next()
{
    for (;;) {
        while (!bytes_.empty() && (bytes_[0] != FRAME_HEAD0 || (bytes_.size() > 1 && bytes_[1] != FRAME_HEAD1))) {
            bytes_.pop_front();
            times_.pop_front();
        }
        if (bytes_.size() < 4)
            return std::nullopt;
        const bool long_frame = bytes_[2] == CMD_WRITE && (bytes_[3] == UPG_BLOCK || bytes_[3] == UPG_LAST_BLOCK);
        const std::size_t size = long_frame ? BLOCK_FRAME::SIZE : COMMAND_FRAME::SIZE;
        if (bytes_.size() < size)
            return std::nullopt;
        FRAME f{std::vector<std::uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size)),
                times_.front()};
        const bool valid = long_frame ? BLOCK_FRAME::verify(f.bytes.data(), size) : COMMAND_FRAME::verify(f.bytes.data(), size);
        if (valid) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size));
            times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(size));
            return f;
        }
        bytes_.pop_front();
        times_.pop_front();
    }
}

std::optional<frame_scanner::clock::time_point> frame_scanner::expiry() const
{
    if (bytes_.empty())
        return std::nullopt;
    return last_feed_ + QUIET_LIMIT;
}

void frame_scanner::expire(clock::time_point now)
{
    if (!bytes_.empty() && now >= last_feed_ + QUIET_LIMIT)
        clear();
}

}  // namespace corvel
