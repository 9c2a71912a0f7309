// Data for standard output (the JSON of read and probe). A write or flush that fails (a full
// disk, a closed pipe's reader, /dev/full) is an error that the caller reports and turns into
// exit status 2, so that "corvel read > backup.json" never looks like a success when the
// backup was not written.
#pragma once

#include <string>

namespace corvel::cli {

// Writes `text` to standard output and flushes it; false with `reason` set when any of it
// could not be written.
bool write_standard_output(const std::string& text, std::string& reason);

}  // namespace corvel::cli
