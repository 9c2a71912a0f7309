// Names of the filter types in each language, indexed by filter type:
// 0 disabled, 1 standard frame, 2 extended frame.
#pragma once

#include <array>
#include <string_view>

#include "lang/lang.hpp"

namespace corvel {

using FILTER_TYPE_NAMES = std::array<std::string_view, 3>;

inline constexpr FILTER_TYPE_NAMES filter_type_names_cn = {"禁止", "标准帧", "扩展帧"};
inline constexpr FILTER_TYPE_NAMES filter_type_names_en = {"禁止", "Standard", "Extended"};

// The list of a language.
constexpr const FILTER_TYPE_NAMES& filter_type_names(interface_language language)
{
    return language == interface_language::chinese ? filter_type_names_cn : filter_type_names_en;
}

}  // namespace corvel
