// The module's saved configuration, kept in a small text file so that it survives a restart
// of the program: a comment line, then one line per configuration chunk, "chunkK=" followed by
// the 16 bytes of chunk K (3..19) in hexadecimal, separated by blanks. Chunks missing from
// the file keep their factory values.
#pragma once

#include <string>

#include "protocol/device_params.hpp"

namespace corvel {

enum class STATE_LOAD { absent, loaded, bad };

// Reads the file into `params` (which holds the factory configuration on entry).
STATE_LOAD load_state(const std::string& path, DEVICE_PARAMS& params, std::string& error);

// Writes the file atomically (a temporary file beside it, then a rename).
bool save_state(const std::string& path, const DEVICE_PARAMS& params, std::string& error);

}  // namespace corvel
