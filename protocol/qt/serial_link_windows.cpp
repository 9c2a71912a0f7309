// The serial link's Windows part. Windows opens a COM port for one program at a time: another
// program's hold shows as the opening's own refusal (access denied), which the doctor explains,
// so nothing is looked at before opening and nothing more is taken after it. COM drivers have
// no low-latency switch to ask for.
#include "protocol/qt/serial_link.hpp"

#include <windows.h>

namespace corvel {

bool CSerialLink::refuse_foreign_hold(const std::string&) { return false; }

bool CSerialLink::hold_exclusively() { return true; }

std::size_t CSerialLink::driver_output_waiting() const
{
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(port_.handle(), &errors, &status))
        return status.cbOutQue;
    return 0;
}

void CSerialLink::ask_low_latency() { low_latency_ = low_latency::not_offered; }

void CSerialLink::give_back_low_latency() { low_latency_ = low_latency::not_offered; }

}  // namespace corvel
