// Texts made while the program runs, in both languages: each value goes into the sentence of
// its language, a marker may come twice, and a value is put in as it is.
#include "lang/added_texts.hpp"

#include <gtest/gtest.h>

namespace corvel {
namespace {

TEST(added_texts, values_go_into_both_sentences_each_in_its_language)
{
    constexpr ADDED_TEXT both{"%1 与 %2 不一致（%1）", "%1 and %2 disagree (%1)"};
    constexpr ADDED_TEXT kind{"一个目录", "a directory"};
    const BILINGUAL_TEXT made = with_arguments(both, {"can_id", kind});
    EXPECT_EQ(made.chinese, "can_id 与 一个目录 不一致（can_id）");
    EXPECT_EQ(made.english, "can_id and a directory disagree (can_id)");
    EXPECT_EQ(in_language(made, interface_language::chinese), made.chinese);
    EXPECT_EQ(in_language(made, interface_language::english), made.english);

    // A value that holds a marker itself is not filled in again; a marker without a value and a
    // lone % stay as they are.
    const BILINGUAL_TEXT odd = with_arguments(ADDED_TEXT{"%1 %2 %3 100%", "%1 %2 %3 100%"}, {"%2", "x"});
    EXPECT_EQ(odd.english, "%2 x %3 100%");
    EXPECT_EQ(odd.chinese, "%2 x %3 100%");
    EXPECT_TRUE(BILINGUAL_TEXT{}.empty());
    EXPECT_FALSE(with_arguments(kind, {}).empty());
}

}  // namespace
}  // namespace corvel
