#include "protocol/code_tables.hpp"

#include <algorithm>
#include <vector>

#include "lang/c_locale_chars.hpp"

namespace corvel {

namespace {

bool in_rows(const CODE_TABLE& table, int position)
{
    return position >= 0 && static_cast<std::size_t>(position) < table.rows.size();
}

}  // namespace

std::string row_text(const ROW_TEXT& text, interface_language language)
{
    if (text.entry != nullptr)
        return lang::text_in(text.entry, language);
    return std::string(text.fixed);
}

std::string word_of(const CODE_ROW& row) { return row_text(row.word, interface_language::english); }

const CODE_ROW* row_of(const CODE_TABLE& table, std::uint32_t code)
{
    for (const CODE_ROW& row : table.rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

const CODE_ROW* row_of_line(const CODE_TABLE& table, std::int32_t line)
{
    for (const CODE_ROW& row : table.rows)
        if (row.line == line)
            return &row;
    return nullptr;
}

const CODE_ROW* row_of_word(const CODE_TABLE& table, std::string_view word)
{
    for (const CODE_ROW& row : table.rows) {
        const std::string own = word_of(row);
        if (!own.empty() && same_ascii_name(own, word))
            return &row;
    }
    return nullptr;
}

std::string line_item(const CODE_TABLE& table, std::int32_t line, interface_language language)
{
    const CODE_ROW* row = row_of_line(table, line);
    return row_text((row != nullptr ? *row : table.rows.front()).text, language);
}

std::uint8_t code_at(const CODE_TABLE& table, int position)
{
    return in_rows(table, position) ? table.rows[static_cast<std::size_t>(position)].code : table.unchosen;
}

std::int32_t line_at(const CODE_TABLE& table, int position)
{
    return in_rows(table, position) ? table.rows[static_cast<std::size_t>(position)].line : table.unchosen_line;
}

int position_of(const CODE_TABLE& table, std::uint32_t code, int shown)
{
    if (const CODE_ROW* row = row_of(table, code))
        return static_cast<int>(row - table.rows.data());
    return table.foreign == KEEP_POSITION ? shown : table.foreign;
}

std::string offered_codes(const CODE_TABLE& table)
{
    std::vector<unsigned> codes;
    for (const CODE_ROW& row : table.rows)
        codes.push_back(row.code);
    std::sort(codes.begin(), codes.end());
    // Runs of three or more as "first..last", other codes one by one; the last joined by "or".
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < codes.size();) {
        std::size_t end = i + 1;
        while (end < codes.size() && codes[end] == codes[end - 1] + 1)
            ++end;
        if (end - i >= 3) {
            pieces.push_back(std::to_string(codes[i]) + ".." + std::to_string(codes[end - 1]));
        } else {
            for (std::size_t k = i; k < end; ++k)
                pieces.push_back(std::to_string(codes[k]));
        }
        i = end;
    }
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        text += (i == 0 ? "" : i + 1 == pieces.size() ? " or " : ", ") + pieces[i];
    return text;
}

std::uint32_t filter_code_limit(std::uint8_t type) { return type == 1 ? STANDARD_CODE_MAX : EXTENDED_CODE_MAX; }

}  // namespace corvel
