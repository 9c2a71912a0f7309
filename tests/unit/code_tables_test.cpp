// The tables of the coded fields, tested once as tables: every code goes to its position, its
// word and its texts and back, no two rows share a code, a word, a text or a PC-side value, and
// the meanings the module's codes have on the wire are the rows'. The places that draw on the
// tables (lists, form, profile, comparison, command line) need no mapping tests of their own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protocol/code_tables.hpp"

namespace corvel {
namespace {

struct NAMED_TABLE {
    const char* name;
    const CODE_TABLE& table;
    bool listed;    // shown as a list: every row has a text in both languages
    bool by_line;   // a list of the PC side too: every row has a line value of its own
};

const NAMED_TABLE TABLES[] = {
    {"uart rate", UART_RATE_CODES, true, true},
    {"uart parity", UART_PARITY_CODES, true, true},
    {"uart data bits", UART_DATA_BITS_CODES, true, false},
    {"pc data bits", PC_DATA_BITS_CODES, true, true},
    {"uart stop", UART_STOP_CODES, true, true},
    {"can rate", CAN_RATE_CODES, true, false},
    {"frame type", FRAME_TYPE_CODES, true, false},
    {"filter enable", FILTER_ENABLE_CODES, false, false},
    {"filter type", FILTER_TYPE_CODES, true, false},
    {"editor type", EDITOR_TYPE_CODES, true, false},
    {"conv mode", CONV_MODE_CODES, true, false},
    {"conv direction", CONV_DIRECTION_CODES, true, false},
    {"carry", CARRY_CODES, false, false},
    {"id offset", ID_OFFSET_CODES, true, false},
    {"id length", ID_LENGTH_CODES, true, false},
};

std::string upper(std::string text)
{
    for (char& c : text)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

TEST(code_tables, every_code_round_trips_through_position_word_text_and_line)
{
    for (const NAMED_TABLE& named : TABLES) {
        SCOPED_TRACE(named.name);
        const CODE_TABLE& t = named.table;
        ASSERT_FALSE(t.rows.empty());
        std::set<unsigned> codes;
        std::set<std::string> words, chinese, english;
        std::set<std::int32_t> lines;
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const CODE_ROW& row = t.rows[i];
            SCOPED_TRACE("code " + std::to_string(row.code));
            const int position = static_cast<int>(i);
            EXPECT_TRUE(codes.insert(row.code).second) << "two rows share a code";
            EXPECT_EQ(position_of(t, row.code), position);
            EXPECT_EQ(code_at(t, position), row.code);
            EXPECT_EQ(row_of(t, row.code), &row);
            if (const std::string word = word_of(row); !word.empty()) {
                EXPECT_TRUE(words.insert(word).second) << "two rows share the word " << word;
                EXPECT_EQ(row_of_word(t, word), &row);
                EXPECT_EQ(row_of_word(t, upper(word)), &row) << "a word in any case";
            }
            const std::string zh = row_text(row.text, interface_language::chinese);
            const std::string en = row_text(row.text, interface_language::english);
            if (named.listed) {
                EXPECT_FALSE(zh.empty() || en.empty());
                EXPECT_TRUE(chinese.insert(zh).second) << "two items read " << zh;
                EXPECT_TRUE(english.insert(en).second) << "two items read " << en;
            }
            if (named.by_line) {
                EXPECT_TRUE(lines.insert(row.line).second) << "two rows share the PC value " << row.line;
                EXPECT_EQ(row_of_line(t, row.line), &row);
                EXPECT_EQ(line_at(t, position), row.line);
            }
        }
        EXPECT_EQ(row_of_word(t, "no such word"), nullptr);
        EXPECT_EQ(code_at(t, -1), t.unchosen) << "a list that shows nothing";
        EXPECT_EQ(code_at(t, static_cast<int>(t.rows.size())), t.unchosen);
        EXPECT_EQ(line_at(t, -1), t.unchosen_line);
    }
}

// What the module's codes mean on the wire, and what the PC side's values of the same items are.
TEST(code_tables, the_rows_hold_the_module_s_meanings)
{
    struct ROW_CASE {
        const CODE_TABLE& table;
        unsigned code;
        int position;
        const char* chinese;
        const char* english;
        const char* word;
        std::int32_t line;
    };
    const ROW_CASE cases[] = {
        {UART_RATE_CODES, 2, 0, "1200", "1200", "1200", 1200},
        {UART_RATE_CODES, 12, 10, "128000", "128000", "128000", 128000},
        {UART_RATE_CODES, 17, 15, "1024000", "1024000", "1024000", 1024000},
        {UART_PARITY_CODES, 1, 0, "NONE", "NONE", "none", 0},
        {UART_PARITY_CODES, 3, 1, "ODD", "ODD", "odd", 1},
        {UART_PARITY_CODES, 2, 2, "EVEN", "EVEN", "even", 2},
        {UART_DATA_BITS_CODES, 8, 0, "8", "8", "", 0},
        {UART_DATA_BITS_CODES, 9, 1, "9", "9", "", 0},
        {PC_DATA_BITS_CODES, 7, 0, "7", "7", "7", 7},
        {PC_DATA_BITS_CODES, 8, 1, "8", "8", "8", 8},
        {UART_STOP_CODES, 1, 0, "1", "1", "1", 0},
        {UART_STOP_CODES, 2, 1, "1.5", "1.5", "1.5", 1},
        {UART_STOP_CODES, 3, 2, "2", "2", "2", 2},
        {CAN_RATE_CODES, 0, 0, "250k  bps", "250k  bps", "250", 0},
        {CAN_RATE_CODES, 1, 1, "10k   bps", "10k   bps", "10", 0},
        {CAN_RATE_CODES, 15, 15, "1000k bps", "1000k bps", "1000", 0},
        {CAN_RATE_CODES, CUSTOM_RATE_CODE, 16, "自定义", "customize", "", 0},
        {FRAME_TYPE_CODES, 0, 0, "标准帧", "Standard", "Standard", 0},
        {FRAME_TYPE_CODES, 4, 1, "扩展帧", "Extended", "Extended", 0},
        {FILTER_TYPE_CODES, 0, 0, "禁止", "禁止", "Disabled", 0},
        {FILTER_TYPE_CODES, 1, 1, "标准帧", "Standard", "Standard", 0},
        {FILTER_TYPE_CODES, 2, 2, "扩展帧", "Extended", "Extended", 0},
        {EDITOR_TYPE_CODES, 1, 0, "标准帧", "Standard", "Standard", 0},
        {EDITOR_TYPE_CODES, 2, 1, "扩展帧", "Extended", "Extended", 0},
        {CONV_MODE_CODES, 1, 0, "透明转换", "Transparent transform", "Transparent transform", 0},
        {CONV_MODE_CODES, 4, 3, "Modbus 协议转换", "Modbus", "Modbus", 0},
        {CONV_MODE_CODES, 5, 4, "带帧头帧尾转换", "Frame With Head and Tail", "Frame With Head and Tail", 0},
        {CONV_DIRECTION_CODES, 1, 0, "双向", "two-way", "two-way", 0},
        {CONV_DIRECTION_CODES, 3, 2, "仅CAN转串口", "Just CAN to Serial", "Just CAN to Serial", 0},
        {ID_OFFSET_CODES, 0, 0, "0", "0", "", 0},
        {ID_LENGTH_CODES, 4, 3, "4", "4", "", 0},
    };
    for (const ROW_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.english) + ", code " + std::to_string(c.code));
        const CODE_ROW* row = row_of(c.table, c.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(position_of(c.table, c.code), c.position);
        EXPECT_EQ(row_text(row->text, interface_language::chinese), c.chinese);
        EXPECT_EQ(row_text(row->text, interface_language::english), c.english);
        EXPECT_EQ(word_of(*row), c.word);
        EXPECT_EQ(row->line, c.line);
    }
    EXPECT_EQ(CUSTOM_RATE_POSITION, 16);
    EXPECT_EQ(UART_RATES.front(), 1200u);
    EXPECT_EQ(UART_RATES.back(), 1024000u);
    // The check boxes: the position is the check state.
    EXPECT_EQ(code_at(CARRY_CODES, 1), 1) << "carried: checked";
    EXPECT_EQ(code_at(CARRY_CODES, 0), 2);
    EXPECT_EQ(code_at(FILTER_ENABLE_CODES, 1), 2) << "filters on: checked";
    EXPECT_EQ(code_at(FILTER_ENABLE_CODES, 0), 1);
}

// A code outside a table shows what the table says; a list that shows nothing gives the code its
// numbering gave (what a save of an untouched window would send, and the window refuses).
TEST(code_tables, codes_outside_the_rows_and_lists_that_show_nothing)
{
    struct FOREIGN_CASE {
        const char* what;
        const CODE_TABLE& table;
        unsigned code;
        int shown;
        int position;
    };
    const FOREIGN_CASE cases[] = {
        {"a rate code 1", UART_RATE_CODES, 1, 3, NO_POSITION},
        {"a rate code 18", UART_RATE_CODES, 18, 3, NO_POSITION},
        {"an unknown parity keeps the list", UART_PARITY_CODES, 4, 2, 2},
        {"parity 0 keeps nothing shown", UART_PARITY_CODES, 0, NO_POSITION, NO_POSITION},
        {"a CAN code 16", CAN_RATE_CODES, 16, 0, NO_POSITION},
        {"frame type 7 shows extended", FRAME_TYPE_CODES, 7, 0, 1},
        {"filter type 3 shows standard", FILTER_TYPE_CODES, 3, 0, 1},
        {"carry 0 shows clear", CARRY_CODES, 0, 1, 0},
        {"filter switch 3 shows partly", FILTER_ENABLE_CODES, 3, 0, NO_POSITION},
        {"mode 6", CONV_MODE_CODES, 6, 0, NO_POSITION},
        {"offset 1", ID_OFFSET_CODES, 1, 0, NO_POSITION},
    };
    for (const FOREIGN_CASE& c : cases)
        EXPECT_EQ(position_of(c.table, c.code, c.shown), c.position) << c.what;

    const std::pair<const CODE_TABLE&, unsigned> unchosen[] = {
        {UART_RATE_CODES, 1},   {UART_PARITY_CODES, 1}, {UART_DATA_BITS_CODES, 7}, {UART_STOP_CODES, 0},
        {CAN_RATE_CODES, 255},  {FRAME_TYPE_CODES, 4},  {CONV_MODE_CODES, 0},      {CONV_DIRECTION_CODES, 0},
        {ID_OFFSET_CODES, 255}, {ID_LENGTH_CODES, 0},   {EDITOR_TYPE_CODES, 0},
    };
    for (const auto& [table, code] : unchosen)
        EXPECT_EQ(code_at(table, NO_POSITION), code);
    EXPECT_EQ(line_at(UART_PARITY_CODES, NO_POSITION), 255);
    EXPECT_EQ(line_at(PC_DATA_BITS_CODES, NO_POSITION), 6);
    EXPECT_EQ(line_at(UART_STOP_CODES, NO_POSITION), 255);
    EXPECT_EQ(line_at(UART_RATE_CODES, NO_POSITION), 0);
    // A PC-side value no item shows is named by the first item.
    EXPECT_EQ(line_item(UART_STOP_CODES, 9, interface_language::english), "1");
    EXPECT_EQ(line_item(UART_PARITY_CODES, 2, interface_language::chinese), "EVEN");
}

TEST(code_tables, the_codes_a_table_offers_read_as_a_person_writes_them)
{
    const std::pair<const CODE_TABLE&, const char*> cases[] = {
        {UART_RATE_CODES, "2..17"},    {UART_PARITY_CODES, "1..3"},  {UART_DATA_BITS_CODES, "8 or 9"},
        {CAN_RATE_CODES, "0..15 or 50"}, {FRAME_TYPE_CODES, "0 or 4"}, {FILTER_ENABLE_CODES, "1 or 2"},
        {FILTER_TYPE_CODES, "0..2"},   {ID_OFFSET_CODES, "0"},       {ID_LENGTH_CODES, "1..4"},
    };
    for (const auto& [table, text] : cases)
        EXPECT_EQ(offered_codes(table), text);
    EXPECT_EQ(filter_code_limit(1), STANDARD_CODE_MAX);
    EXPECT_EQ(filter_code_limit(2), EXTENDED_CODE_MAX);
}

}  // namespace
}  // namespace corvel
