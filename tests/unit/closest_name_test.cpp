// The name suggested for a mistyped one ("did you mean --baud?").
#include "lang/closest_name.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace corvel {
namespace {

TEST(closest_name, counts_inserts_deletes_replacements_and_swaps_without_regard_to_case)
{
    const std::vector<std::string_view> options = {"port", "baud", "data-bits", "parity", "stop", "retries"};
    struct CASE {
        const char* typed;
        const char* suggested;
    };
    const CASE cases[] = {
        {"buad", "baud"},        // two neighbours swapped: one edit, not two
        {"BAUD", "baud"},        // case does not count
        {"prot", "port"},
        {"databits", "data-bits"},
        {"retry", "retries"},
        {"stopp", "stop"},
        {"parit", "parity"},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(closest_name(c.typed, options), c.suggested) << c.typed;
    // The first of equally close names wins; no names, no suggestion.
    const std::vector<std::string_view> tied = {"ab", "ba"};
    EXPECT_EQ(closest_name("xx", tied), "ab");
    EXPECT_EQ(closest_name("anything", {}), "");
}

}  // namespace
}  // namespace corvel
