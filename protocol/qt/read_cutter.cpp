#include "protocol/qt/read_cutter.hpp"

#include <algorithm>
#include <array>

#include "protocol/read_cut.hpp"

namespace corvel {

CReadCutter::CReadCutter(open_check is_open, QObject* parent) : QObject(parent), is_open_(std::move(is_open))
{
    quiet_timer_.setSingleShot(true);
    quiet_timer_.setTimerType(Qt::PreciseTimer);
    connect(&quiet_timer_, &QTimer::timeout, this, &CReadCutter::on_quiet);
    age_timer_.setSingleShot(true);
    age_timer_.setTimerType(Qt::PreciseTimer);
    connect(&age_timer_, &QTimer::timeout, this, &CReadCutter::on_quiet);
}

void CReadCutter::take(const std::uint8_t* data, std::size_t n)
{
    gathered_.insert(gathered_.end(), data, data + n);
    if (gathered_.empty())
        return;
    quiet_timer_.start(READ_QUIET_MS);
    deliver_ready_reads();
    if (!gathered_.empty() && !age_timer_.isActive())
        age_timer_.start(READ_MAX_MS);
}

void CReadCutter::clear()
{
    quiet_timer_.stop();
    age_timer_.stop();
    gathered_.clear();
    looked_at_ = 0;
}

void CReadCutter::on_quiet()
{
    // The line fell quiet, or the read has gathered long enough: it ends with what is there.
    quiet_timer_.stop();
    age_timer_.stop();
    deliver_ready_reads();
    if (!gathered_.empty() && is_open_())
        deliver(gathered_.size());
    if (!gathered_.empty() && is_open_())
        age_timer_.start(READ_MAX_MS);  // more than one read's worth was there
}

std::size_t CReadCutter::ready_read_length()
{
    const std::size_t length = read_ending_now(gathered_.data(), gathered_.size(), looked_at_);
    looked_at_ = length == 0 ? gathered_.size() : 0;
    return length;
}

void CReadCutter::deliver_ready_reads()
{
    // A whole frame goes on as soon as its last byte is in, with what came before it: the
    // module sends nothing unasked after its reply, so the quiet line would only delay the
    // next request, and on a busy line it never comes (see read_cut). The handler may send,
    // close or reopen; each turn looks at what is gathered then.
    while (is_open_()) {
        const std::size_t length = ready_read_length();
        if (length == 0)
            break;
        deliver(length);
    }
    if (gathered_.empty()) {
        quiet_timer_.stop();
        age_timer_.stop();
    }
}

void CReadCutter::deliver(std::size_t length)
{
    std::array<std::uint8_t, READ_SIZE> read;
    length = std::min(length, std::min(READ_SIZE, gathered_.size()));
    std::copy_n(gathered_.begin(), length, read.begin());
    gathered_.erase(gathered_.begin(), gathered_.begin() + static_cast<std::ptrdiff_t>(length));
    looked_at_ = 0;
    if (on_read_)
        on_read_(read.data(), length);
}

}  // namespace corvel
