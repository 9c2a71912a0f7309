// The valid name closest to a misspelt one, for messages such as
// "unknown option --buad (did you mean --baud?)".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace corvel {

// The candidate with the fewest single-character edits (insert, delete, replace, swap of two
// neighbours) from `word`, compared without regard to case; the first of equals wins. Empty
// only when there are no candidates.
std::string closest_name(std::string_view word, std::span<const std::string_view> candidates);

}  // namespace corvel
