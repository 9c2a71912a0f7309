#include <gtest/gtest.h>

#include "window/filter_rows.hpp"

namespace corvel {
namespace {

const FILTER_TYPE_NAMES& cn = filter_type_names_cn;
const FILTER_TYPE_NAMES& en = filter_type_names_en;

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

TEST(filter_rows, type_from_text_matches_names_of_the_given_language_only)
{
    EXPECT_EQ(type_from_text("标准帧", cn), 1);
    EXPECT_EQ(type_from_text("扩展帧", cn), 2);
    EXPECT_EQ(type_from_text("禁止", cn), 0);
    EXPECT_EQ(type_from_text("Standard", en), 1);
    EXPECT_EQ(type_from_text("Extended", en), 2);
    EXPECT_EQ(type_from_text("扩展帧", en), 0) << "a row written before a language switch";
    EXPECT_EQ(type_from_text("standard", en), 0) << "exact comparison";
}

TEST(filter_rows, appended_rows_are_numbered_and_named_by_type)
{
    FILTER_ROWS rows;
    append_filter_row(rows, 1, 0x7FF, 0, cn);
    append_filter_row(rows, 2, 0x1FFFFFFF, 1, cn);
    append_filter_row(rows, 7, 0x12345678, 0xFFFFFFFF, cn);   // above 2: shown as standard
    append_filter_row(rows, 0, 1, 1, cn);
    const FILTER_ROWS expected = {
        {"1", "标准帧", "00 00 07 FF", "00 00 00 00"},
        {"2", "扩展帧", "1F FF FF FF", "00 00 00 01"},
        {"3", "标准帧", "12 34 56 78", "FF FF FF FF"},
        {"4", "禁止", "00 00 00 01", "00 00 00 01"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(filter_rows, deleting_a_middle_row_and_renumbering_closes_the_gap)
{
    FILTER_ROWS rows;
    for (unsigned i = 0; i < 3; ++i)
        append_filter_row(rows, 1, i, i, en);
    rows.erase(rows.begin() + 1);
    renumber_rows(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].number, "1");
    EXPECT_EQ(rows[1].number, "2");
    EXPECT_EQ(rows[1].acceptance, "00 00 00 02");
}

TEST(filter_rows, editor_prefill)
{
    FILTER_ROWS rows;
    EXPECT_EQ(editor_prefill_for_add(rows, cn), (FILTER_EDITOR_VALUES{0, 1, 1})) << "empty list";

    append_filter_row(rows, 1, 0x7FF, 0, cn);
    append_filter_row(rows, 2, 0x1FFFFFFF, 0x100, cn);
    EXPECT_EQ(editor_prefill_for_add(rows, cn), (FILTER_EDITOR_VALUES{1, 0x1FFFFFFF, 0x100})) << "last row";
    EXPECT_EQ(editor_prefill(rows[0], cn), (FILTER_EDITOR_VALUES{0, 0x7FF, 0}));
    EXPECT_EQ(editor_prefill(rows[0], en), (FILTER_EDITOR_VALUES{EDITOR_NO_TYPE, 0x7FF, 0}))
        << "a type text of the other language selects nothing";
}

TEST(filter_rows, modify_rewrites_type_and_codes_but_keeps_the_number)
{
    FILTER_ROWS rows;
    append_filter_row(rows, 1, 1, 1, en);
    append_filter_row(rows, 1, 2, 2, en);
    modify_filter_row(rows[1], {2, 0x1ABCDEF, 0x20}, en);
    EXPECT_EQ(rows[1], (FILTER_ROW{"2", "Extended", "01 AB CD EF", "00 00 00 20"}));
    modify_filter_row(rows[0], {0, 3, 4}, en);
    EXPECT_EQ(rows[0].type_name, "禁止") << "accepted with no type selected";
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

}  // namespace
}  // namespace corvel
