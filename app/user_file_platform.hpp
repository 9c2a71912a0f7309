// What the rules of the files a user names (user_file.cpp) share with the platform's part
// (user_file_posix.cpp, user_file_windows.cpp), which implements read_limited_file and
// file_kind of user_file.hpp and the check below.
#pragma once

#include <cstddef>
#include <string>

#include "lang/added_texts.hpp"

namespace corvel {

BILINGUAL_TEXT text_of(const ADDED_TEXT& text);

// "1 MiB (1048576 bytes)": a size limit as the refusals name it.
BILINGUAL_TEXT too_big_text(std::size_t limit);

// Why `path` cannot be read as a regular file, in both languages; empty when it can.
BILINGUAL_TEXT regular_file_problem_in_both(const std::string& path);

}  // namespace corvel
