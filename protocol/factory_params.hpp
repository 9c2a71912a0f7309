// The configuration a module ships with, and returns to on a factory reset.
#pragma once

#include "protocol/device_params.hpp"

namespace corvel {

// Serial side 9600 8N1, CAN 250k (the fixed rate and the timing that gives it), identifier
// 0x123, standard frames, transparent conversion both ways, two filters. No identity: the
// identity is the module's own.
DEVICE_PARAMS factory_params();

}  // namespace corvel
