#include <gtest/gtest.h>

#include "window/filter_rows.hpp"

namespace corvel {
namespace {

TEST(filter_rows, code_text_shows_four_bytes_most_significant_first)
{
    EXPECT_EQ(code_text(0x000007FF), "00 00 07 FF");
    EXPECT_EQ(code_text(0x12345678), "12 34 56 78");
    EXPECT_EQ(code_text(0xABCDEF01), "AB CD EF 01");
    EXPECT_EQ(code_text(0), "00 00 00 00");
}

TEST(filter_rows, code_from_text_removes_blanks_then_reads_like_strtoul)
{
    const struct {
        const char* text;
        std::uint32_t code;
    } cases[] = {
        {"7FF", 0x7FF},
        {"00 00 07 FF", 0x7FF},
        {"0x7ff", 0x7FF},
        {"0x 7 F F", 0x7FF},
        {"12G4", 0x12},
        {"", 0},
        {"   ", 0},
        {"x1", 0},
        {"0x", 0},
        {"0xg", 0},
        {"\t7F", 0x7F},              // other white space is skipped, not removed
        {"+10", 0x10},
        {"1FFFFFFF", 0x1FFFFFFF},
        {"FF FF FF FF", 0xFFFFFFFF},
        {"0000000000001FFFFFFF", 0x1FFFFFFF},   // leading zeros are not significant
        {"123456789", 0xFFFFFFFF},             // nine significant digits: beyond 32 bits
        {"FFFFFFFFFFFFFFFFFFFFFFFF", 0xFFFFFFFF},
        {"-1", 0xFFFFFFFF},                    // negated as a 32-bit unsigned long
        {"- 2", 0xFFFFFFFE},
        {"-FFFFFFFF", 1},
        {"-0", 0},
        {"-123456789", 0xFFFFFFFF},            // beyond 32 bits whatever the sign
        {"--1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code_from_text(c.text), c.code) << '"' << c.text << '"';
}

TEST(filter_rows, hex_number_from_text_ends_at_a_blank)
{
    EXPECT_EQ(hex_number_from_text("12 34"), 0x12u);
    EXPECT_EQ(hex_number_from_text("  7FF"), 0x7FFu) << "leading blanks are white space";
    EXPECT_EQ(hex_number_from_text("0x1ABC"), 0x1ABCu);
    EXPECT_EQ(hex_number_from_text(""), 0u);
    EXPECT_EQ(hex_number_from_text("100000000"), 0xFFFFFFFFu);
}

TEST(filter_rows, a_read_lists_the_used_entries_packed_and_a_save_writes_them_back_in_order)
{
    DEVICE_PARAMS params;
    params.filters[0] = {1, 0x12345678, 0};
    params.filters[2] = {2, 0x1FFFFFFF, 1};
    params.filters[5] = {7, 5, 5};  // above 2: shown, and saved, as standard
    const FILTER_LIST list = filter_list_of(params);
    ASSERT_EQ(list.count, 3u);
    EXPECT_EQ(list.entries[0], (FILTER_ENTRY{1, 0x12345678, 0}));
    EXPECT_EQ(list.entries[1], (FILTER_ENTRY{2, 0x1FFFFFFF, 1}));
    EXPECT_EQ(list.entries[2], (FILTER_ENTRY{1, 5, 5}));

    DEVICE_PARAMS saved;
    saved.filters[9] = {1, 9, 9};  // entries the list does not fill are emptied
    collect_filters(list, saved);
    EXPECT_EQ(saved.filters[0], list.entries[0]);
    EXPECT_EQ(saved.filters[1], list.entries[1]);
    EXPECT_EQ(saved.filters[2], list.entries[2]);
    for (std::size_t k = 3; k < FILTER_COUNT; ++k)
        EXPECT_EQ(saved.filters[k], FILTER_ENTRY{}) << k;
}

TEST(filter_rows, rows_render_in_the_language_given_and_type_0_shows_its_own_name)
{
    FILTER_LIST list;
    ASSERT_TRUE(add_filter(list, {1, 0x7FF, 0}));
    ASSERT_TRUE(add_filter(list, {2, 0x1FFFFFFF, 1}));
    ASSERT_TRUE(add_filter(list, {0, 1, 1}));  // accepted with no type selected
    EXPECT_EQ(row_texts(list, 0, interface_language::chinese), (FILTER_ROW{"1", "标准帧", "00 00 07 FF", "00 00 00 00"}));
    EXPECT_EQ(row_texts(list, 1, interface_language::english), (FILTER_ROW{"2", "Extended", "1F FF FF FF", "00 00 00 01"}));
    EXPECT_EQ(row_texts(list, 2, interface_language::english).type_name, "禁止");
}

TEST(filter_rows, add_keeps_the_limit_and_delete_closes_the_gap)
{
    FILTER_LIST list;
    for (std::uint32_t i = 0; i < FILTER_COUNT; ++i)
        ASSERT_TRUE(add_filter(list, {1, i, i}));
    EXPECT_FALSE(add_filter(list, {1, 99, 99}));
    EXPECT_EQ(list.count, FILTER_COUNT);
    delete_filter(list, 1);
    ASSERT_EQ(list.count, FILTER_COUNT - 1);
    EXPECT_EQ(list.entries[1], (FILTER_ENTRY{1, 2, 2}));
    EXPECT_EQ(row_texts(list, 1, interface_language::english).number, "2");
    EXPECT_EQ(list.entries[FILTER_COUNT - 1], FILTER_ENTRY{});
    delete_filter(list, 40);  // no such row: nothing happens
    EXPECT_EQ(list.count, FILTER_COUNT - 1);
}

TEST(filter_rows, editor_prefill)
{
    FILTER_LIST list;
    EXPECT_EQ(editor_prefill_for_add(list), (FILTER_EDITOR_VALUES{0, 1, 1})) << "empty list";
    add_filter(list, {1, 0x7FF, 0});
    add_filter(list, {2, 0x1FFFFFFF, 0x100});
    EXPECT_EQ(editor_prefill_for_add(list), (FILTER_EDITOR_VALUES{1, 0x1FFFFFFF, 0x100})) << "last row";
    EXPECT_EQ(editor_prefill(list.entries[0]), (FILTER_EDITOR_VALUES{0, 0x7FF, 0}));
    EXPECT_EQ(editor_prefill({0, 3, 4}), (FILTER_EDITOR_VALUES{EDITOR_NO_TYPE, 3, 4})) << "type 0 selects nothing";
}

struct EDITOR_CASE {
    int type_position;
    const char* acceptance;
    const char* mask;
    bool accepted;
    std::string lang::*message;
    filter_editor_box focus;
};

TEST(filter_rows, editor_ok_checks_acceptance_before_reading_the_mask)
{
    const auto none = filter_editor_box::none;
    const auto acceptance = filter_editor_box::acceptance;
    const auto mask = filter_editor_box::mask;
    const auto standard = &lang::msg_standard_range;
    const auto extended = &lang::msg_extended_range;
    const EDITOR_CASE cases[] = {
        {0, "7FF", "0", true, nullptr, none},
        {0, "00 00 07 FF", "00 00 00 00", true, nullptr, none},
        {0, "800", "0", false, standard, acceptance},
        {0, "800", "FFFFFFFFF", false, standard, acceptance},
        {0, "7FF", "800", false, standard, mask},
        {1, "800", "800", true, nullptr, none},
        {1, "1FFFFFFF", "1F FF FF FF", true, nullptr, none},
        {1, "20000000", "0", false, extended, acceptance},
        {1, "123456789", "0", false, extended, acceptance},   // read as 0xFFFFFFFF
        {1, "0", "-1", false, extended, mask},
        {-1, "FFFFFFFF", "FFFFFFFF", true, nullptr, none},      // no type: nothing is checked
    };
    for (const auto& c : cases) {
        const FILTER_EDITOR_CHECK check = check_editor_input(c.type_position, c.acceptance, c.mask);
        SCOPED_TRACE(std::string(c.acceptance) + " / " + c.mask);
        EXPECT_EQ(check.accepted, c.accepted);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.focus, c.focus);
        EXPECT_EQ(check.values.editor_type, c.type_position + 1);
    }
    const FILTER_EDITOR_CHECK ok = check_editor_input(1, "0x1ABC", "12G4");
    EXPECT_EQ(ok.values, (FILTER_EDITOR_VALUES{2, 0x1ABC, 0x12}));
}

TEST(filter_rows, an_import_marks_the_rows_it_changed_and_keeps_the_table_when_it_changed_no_filter)
{
    FILTER_LIST table;
    add_filter(table, {1, 0x123, 0x7FF});
    add_filter(table, {0, 0, 0});  // a row without a type, which a read would not show
    add_filter(table, {2, 0x18FF0000, 0x1FFF0000});
    DEVICE_PARAMS shown;
    collect_filters(table, shown);

    DEVICE_PARAMS same = shown;
    same.can_id = 0x555;
    EXPECT_EQ(import_filters(table, shown, same), table) << "no filter named: the table as it was";

    DEVICE_PARAMS imported = shown;
    imported.filters[2].mask = 0x1FFFFFFF;
    imported.filters[5] = {1, 0x10, 0x7FF};
    const FILTER_LIST after = import_filters(table, shown, imported);
    ASSERT_EQ(after.count, 3u) << "shown as a read shows them: the untyped row goes";
    const std::array<bool, FILTER_COUNT> changed = changed_rows(table, after);
    EXPECT_FALSE(changed[0]);
    EXPECT_TRUE(changed[1]) << "row 2 now holds the extended filter";
    EXPECT_TRUE(changed[2]) << "a row the table did not have";
    for (std::size_t r = 3; r < FILTER_COUNT; ++r)
        EXPECT_FALSE(changed[r]) << r;
    EXPECT_EQ(changed_rows(after, after), (std::array<bool, FILTER_COUNT>{}));
}

}  // namespace
}  // namespace corvel
