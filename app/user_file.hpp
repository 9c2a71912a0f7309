// The files a user names (a configuration profile, a firmware image): read only when they are
// what they claim to be, written whole or not at all, and every refusal said in words a user
// can act on, in both languages: "no such file", "is a directory", "is a character device,
// not a regular file or a pipe", "is 300000000 bytes, more than the 1 MiB ...". The command
// line (in English) and the window (in its language) use the same rules.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "lang/added_texts.hpp"

namespace corvel {

// A configuration profile may hold at most this much.
inline constexpr std::size_t CONFIG_FILE_LIMIT = 1024 * 1024;

// Reads `path` ("-" for standard input), which must be a regular file or a pipe of at most
// `limit` bytes. On failure gives no value and sets `reason` (without the path). A FIFO is
// read to its end; a device, a folder or a terminal is refused before anything is read.
std::optional<std::string> read_limited_file(const std::string& path, std::size_t limit, BILINGUAL_TEXT& reason);

// Why `path` cannot be read as a regular file: missing, a directory, another kind of file,
// no permission; empty when it can, in English (the command line). Nothing is read, and a
// FIFO is never opened.
std::string regular_file_problem(const std::string& path);

// Writes `text` as the whole content of `path`: into a new file beside it that then replaces
// the old one, so that a failure (a full disk, a folder without write permission) leaves any
// old file as it was. False with `reason` set (without the path) on failure.
bool write_whole_file(const std::string& path, const std::string& text, BILINGUAL_TEXT& reason);

// Why `path` cannot be written into as a whole file of the tool's (a recording): it is a
// folder or a device; empty when it is a regular file, a pipe or nothing yet.
BILINGUAL_TEXT unwritable_kind(const std::string& path);

// "a directory", "a FIFO", "a character device", ... for a file's st_mode.
BILINGUAL_TEXT file_kind(unsigned mode);

// What an errno value means for a file given by the user to read ("no such file", "no
// permission to read it", ...).
BILINGUAL_TEXT file_error_text(int error_number);

// What an errno value means when a file cannot be written ("no space left on the disk", ...).
BILINGUAL_TEXT system_error_text(int error_number);

}  // namespace corvel
